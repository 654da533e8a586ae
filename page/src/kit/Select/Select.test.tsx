import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Label } from '../Label/Label';
import { Select, type SelectOption } from './Select';

const sounds: SelectOption[] = [
  { value: 'chime', label: 'Chime' },
  { value: 'digital', label: 'Digital' },
  { value: 'system', label: 'System', disabled: true },
];

afterEach(cleanup);

const trigger = () => screen.getByRole('combobox', { name: 'Sound' });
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

  it('opens no list while disabled, from the pointer or the keys', () => {
    render(<Select aria-label="Sound" value="chime" onChange={vi.fn()} options={sounds} disabled />);
    fireEvent.click(trigger());
    fireEvent.keyDown(trigger(), { key: 'ArrowDown' });
    fireEvent.keyDown(trigger(), { key: 'c' });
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

// Time zones, two of which cannot be chosen; an option without a value stands for its label.
const zones: SelectOption[] = ['Africa/Abidjan', 'America/Chicago', 'Asia/Tokyo', 'Europe/Berlin', 'Europe/London', 'Pacific/Auckland'].map(
  (label) => ({ label, disabled: label === 'Asia/Tokyo' || label === 'Pacific/Auckland' }),
);

interface KeyCase {
  options?: SelectOption[];
  value: string;
  keys: string[];
  // The active option's label, or null while the list is closed or has none.
  active: string | null;
  chosen?: string;
}

describe('Select from the keyboard', () => {
  const zone = () => screen.getByRole('combobox', { name: 'Zone' });
  const activeLabel = () => {
    const id = zone().getAttribute('aria-activedescendant');
    return id === null ? null : document.getElementById(id)!.textContent;
  };

  function press(keys: string[], value: string, options: SelectOption[] = zones) {
    const onChange = vi.fn();
    render(
      <div>
        <Select aria-label="Zone" value={value} onChange={onChange} options={options} />
        <button>Next</button>
      </div>,
    );
    zone().focus();
    for (const key of keys) fireEvent.keyDown(document.activeElement!, { key });
    return onChange;
  }

  it.each<[string, KeyCase]>([
    ['ArrowDown opens at the chosen option', { value: 'Europe/Berlin', keys: ['ArrowDown'], active: 'Europe/Berlin' }],
    ['ArrowUp opens too', { value: 'Europe/Berlin', keys: ['ArrowUp'], active: 'Europe/Berlin' }],
    ['a value that matches no option opens at the first', { value: 'Mars/Base', keys: ['ArrowDown'], active: 'Africa/Abidjan' }],
    ['ArrowDown moves on', { value: 'Europe/Berlin', keys: ['ArrowDown', 'ArrowDown'], active: 'Europe/London' }],
    ['ArrowUp steps over a disabled option', { value: 'Europe/Berlin', keys: ['ArrowDown', 'ArrowUp'], active: 'America/Chicago' }],
    ['ArrowDown stops at the last option that can be chosen', { value: 'Europe/London', keys: ['ArrowDown', 'ArrowDown'], active: 'Europe/London' }],
    ['ArrowUp stops at the first', { value: 'Africa/Abidjan', keys: ['ArrowDown', 'ArrowUp'], active: 'Africa/Abidjan' }],
    ['Home goes to the first', { value: 'Europe/London', keys: ['ArrowDown', 'Home'], active: 'Africa/Abidjan' }],
    ['End goes to the last that can be chosen', { value: 'Africa/Abidjan', keys: ['ArrowDown', 'End'], active: 'Europe/London' }],
    ['PageDown goes as far as it can', { value: 'Africa/Abidjan', keys: ['ArrowDown', 'PageDown'], active: 'Europe/London' }],
    ['typed letters find a label', { value: 'Africa/Abidjan', keys: ['ArrowDown', 'e', 'u', 'r', 'o', 'p', 'e', '/', 'L'], active: 'Europe/London' }],
    ['a repeated letter steps through its labels', { value: 'Africa/Abidjan', keys: ['ArrowDown', 'e', 'e'], active: 'Europe/London' }],
    ['a letter on the closed trigger opens at its first label', { value: 'Africa/Abidjan', keys: ['e'], active: 'Europe/Berlin' }],
    ['typing passes over disabled options ("as" stays on the "a" it found)', { value: 'Africa/Abidjan', keys: ['ArrowDown', 'a', 's'], active: 'America/Chicago' }],
    ['a disabled chosen option is not active', { value: 'Asia/Tokyo', keys: ['ArrowDown'], active: 'Africa/Abidjan' }],
    ['Enter chooses the active option', { value: 'Europe/Berlin', keys: ['ArrowDown', 'ArrowDown', 'Enter'], active: null, chosen: 'Europe/London' }],
    ['Space chooses too', { value: 'Europe/Berlin', keys: ['ArrowDown', 'Home', ' '], active: null, chosen: 'Africa/Abidjan' }],
    ['Escape closes without a change', { value: 'Europe/Berlin', keys: ['ArrowDown', 'ArrowDown', 'Escape'], active: null }],
    ['Tab closes without a change', { value: 'Europe/Berlin', keys: ['ArrowDown', 'ArrowDown', 'Tab'], active: null }],
    ['a list of disabled options has none active', { options: [{ label: 'Loading monitors...', disabled: true }], value: '', keys: ['ArrowDown', 'ArrowDown', 'Enter'], active: null }],
    ['a list without options has none', { options: [], value: '', keys: ['ArrowDown', 'End'], active: null }],
  ])('%s', (_case, { options, value, keys, active, chosen }) => {
    const onChange = press(keys, value, options);
    expect(activeLabel()).toBe(active);
    if (chosen === undefined) expect(onChange).not.toHaveBeenCalled();
    else expect(onChange.mock.calls).toEqual([[chosen]]);
    expect(document.activeElement).toBe(zone());
  });

  it('keeps the list open while it moves, and closes it on a choice, Escape or Tab', () => {
    press(['ArrowDown', 'End'], 'Europe/Berlin');
    expect(zone().getAttribute('aria-expanded')).toBe('true');
    fireEvent.keyDown(zone(), { key: 'Escape' });
    expect(zone().getAttribute('aria-expanded')).toBe('false');
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('keeps arrow keys, Home, End and Space from scrolling the page while open', () => {
    press(['ArrowDown'], 'Europe/Berlin');
    for (const key of ['ArrowDown', 'ArrowUp', 'Home', 'End', 'PageDown']) {
      expect(fireEvent.keyDown(zone(), { key }), key).toBe(false);
    }
    // Tab is left to move the focus on.
    expect(fireEvent.keyDown(zone(), { key: 'Tab' })).toBe(true);
  });

  it('starts a new search after a pause in the typing', () => {
    const now = vi.spyOn(Date, 'now').mockReturnValue(1_000);
    press(['ArrowDown', 'e', 'u'], 'Africa/Abidjan');
    expect(activeLabel()).toBe('Europe/Berlin');
    now.mockReturnValue(3_000);
    fireEvent.keyDown(zone(), { key: 'a' });
    expect(activeLabel()).toBe('Africa/Abidjan');
    now.mockRestore();
  });

  it('counts the pause between letters from when the list was on screen, however long it took to open', () => {
    // The first letter arrives at 1 s; the list is drawn a second later; the next letters follow
    // at once, as letters typed meanwhile would.
    const now = vi.spyOn(Date, 'now').mockReturnValueOnce(1_000).mockReturnValue(2_000);
    press(['e'], 'Africa/Abidjan');
    now.mockReturnValue(2_100);
    for (const key of 'uropE/L') fireEvent.keyDown(zone(), { key });
    expect(activeLabel()).toBe('Europe/London');
    now.mockRestore();
  });

  it('is one Tab stop: the options take no focus, and a pointer choice leaves the focus on the trigger', () => {
    const onChange = press([], 'Europe/Berlin');
    fireEvent.click(zone());
    const options = screen.getAllByRole('option');
    expect(options.every((option) => option.tabIndex < 0 && !(option instanceof HTMLButtonElement))).toBe(true);
    expect(fireEvent.mouseDown(options[0]!)).toBe(false);
    fireEvent.click(options[0]!);
    expect(onChange).toHaveBeenCalledWith('Africa/Abidjan');
    expect(document.activeElement).toBe(zone());
  });

  it('closes when the focus goes to another control', () => {
    press(['ArrowDown'], 'Europe/Berlin');
    const next = screen.getByRole('button', { name: 'Next' });
    fireEvent.focusOut(zone(), { relatedTarget: next });
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('names its list after the label of its trigger', () => {
    render(
      <div>
        <Label htmlFor="zone">Time Zone</Label>
        <Select id="zone" value="Europe/Berlin" onChange={vi.fn()} options={zones} />
      </div>,
    );
    fireEvent.click(screen.getByRole('combobox', { name: 'Time Zone' }));
    expect(screen.getByRole('listbox', { name: 'Time Zone' })).toBeTruthy();
  });
});
