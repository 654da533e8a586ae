import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Select, type SelectOption } from './Select';

const sounds: SelectOption[] = [
  { value: 'chime', label: 'Chime' },
  { value: 'digital', label: 'Digital' },
  { value: 'system', label: 'System', disabled: true },
];

afterEach(cleanup);

const trigger = () => screen.getByRole('button', { name: 'Sound' });
const checkedOptions = () => screen.getAllByRole('option').filter((option) => option.querySelector('svg') !== null);

function show(options: SelectOption[], value: string, onChange = vi.fn()) {
  render(<Select aria-label="Sound" value={value} onChange={onChange} options={options} />);
  return onChange;
}

describe('Select', () => {
  it.each<[string, SelectOption[], string, string]>([
    ['the matching option', sounds, 'digital', 'Digital'],
    ['the first option when none matches', sounds, 'gong', 'Chime'],
    ['a prompt without options', [], 'chime', 'Select...'],
    ['the label of an option without a value', [{ label: 'Primary' }], 'Primary', 'Primary'],
  ])('shows %s on its trigger', (_case, options, value, text) => {
    show(options, value);
    expect(trigger().textContent).toBe(text);
  });

  it('marks only the current option, and none when the value matches none', () => {
    show(sounds, 'digital');
    fireEvent.click(trigger());
    expect(checkedOptions().map((option) => option.textContent)).toEqual(['Digital']);
    expect(screen.getByRole('option', { name: 'Digital' }).getAttribute('aria-selected')).toBe('true');
    cleanup();

    show(sounds, 'gong');
    fireEvent.click(trigger());
    expect(checkedOptions()).toEqual([]);
  });

  it('says so when opened without options', () => {
    show([], '');
    fireEvent.click(trigger());
    expect(screen.getByText('No options available')).toBeTruthy();
    expect(screen.queryAllByRole('option')).toEqual([]);
  });

  it('chooses an option, closes, and takes the label as the value of an option without one', () => {
    const onChange = show([...sounds, { value: '', label: 'Silence' }], 'chime');
    fireEvent.click(trigger());
    fireEvent.click(screen.getByRole('option', { name: 'Digital' }));
    expect(onChange).toHaveBeenLastCalledWith('digital');
    expect(screen.queryByRole('listbox')).toBeNull();

    fireEvent.click(trigger());
    fireEvent.click(screen.getByRole('option', { name: 'Silence' }));
    expect(onChange).toHaveBeenLastCalledWith('Silence');
  });

  it('cannot choose a disabled option', () => {
    const onChange = show(sounds, 'chime');
    fireEvent.click(trigger());
    fireEvent.click(screen.getByRole('option', { name: 'System' }));
    expect(onChange).not.toHaveBeenCalled();
    expect(screen.getByRole('listbox')).toBeTruthy();
  });

  it('closes without a change on a press outside, and stays open on a press inside', () => {
    const onChange = vi.fn();
    render(
      <div>
        <p>Elsewhere</p>
        <Select aria-label="Sound" value="chime" onChange={onChange} options={sounds} />
      </div>,
    );
    fireEvent.click(trigger());
    fireEvent.mouseDown(screen.getByRole('option', { name: 'Digital' }));
    expect(screen.getByRole('listbox')).toBeTruthy();
    fireEvent.mouseDown(screen.getByText('Elsewhere'));
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(onChange).not.toHaveBeenCalled();
  });

  it('opens no list while disabled', () => {
    render(<Select aria-label="Sound" value="chime" onChange={vi.fn()} options={sounds} disabled />);
    fireEvent.click(trigger());
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('shows the value its owner keeps', () => {
    function Owner() {
      const [value, setValue] = useState('chime');
      return <Select aria-label="Sound" value={value} onChange={setValue} options={sounds} />;
    }
    render(<Owner />);
    fireEvent.click(trigger());
    fireEvent.click(screen.getByRole('option', { name: 'Digital' }));
    expect(trigger().textContent).toBe('Digital');
  });

  it('lies under its trigger in the window, and follows it when a container scrolls', () => {
    show(sounds, 'chime');
    let bottom = 100;
    vi.spyOn(trigger(), 'getBoundingClientRect').mockImplementation(
      () => ({ top: bottom - 36, bottom, left: 20, width: 200 }) as DOMRect,
    );
    fireEvent.click(trigger());
    const list = screen.getByRole('listbox');
    expect([list.style.top, list.style.left, list.style.width]).toEqual(['calc(100px + 0.25rem)', '20px', '200px']);

    bottom = 60;
    fireEvent.scroll(document.body);
    expect(list.style.top).toBe('calc(60px + 0.25rem)');
  });

  it('opens upwards where the window ends too close under its trigger', () => {
    window.innerHeight = 600;
    show(sounds, 'chime');
    const box = { top: 500, bottom: 536, left: 20, width: 200 };
    vi.spyOn(trigger(), 'getBoundingClientRect').mockImplementation(() => box as DOMRect);
    fireEvent.click(trigger());
    const list = screen.getByRole('listbox');
    // 15rem of list and its gap do not fit in the 64 pixels under the trigger.
    expect([list.style.top, list.style.bottom]).toEqual(['', 'calc(100px + 0.25rem)']);

    box.top = 40;
    box.bottom = 76;
    fireEvent.scroll(document.body);
    expect([list.style.top, list.style.bottom]).toEqual(['calc(76px + 0.25rem)', '']);
  });
});
