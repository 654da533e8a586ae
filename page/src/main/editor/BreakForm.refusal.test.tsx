import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { presetBreaks, type BreakDefinition } from '../../bridge';
import { BreakForm } from './BreakForm';

const water = presetBreaks()[0]!;

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function showForm(initialBreak: BreakDefinition) {
  const scrolled: Element[] = [];
  Element.prototype.scrollIntoView ??= () => undefined;
  vi.spyOn(Element.prototype, 'scrollIntoView').mockImplementation(function (this: Element) {
    scrolled.push(this);
  });
  const onSubmit = vi.fn();
  render(<BreakForm initialBreak={initialBreak} onSubmit={onSubmit} onCancel={vi.fn()} />);
  return { onSubmit, scrolled };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const submit = () => fireEvent.click(screen.getByRole('button', { name: 'Save Changes' }));
const advancedToggle = () => screen.getByRole('button', { name: 'Advanced Settings' });
// What a screen reader reads after the field's name: the texts its aria-describedby names.
const description = (element: Element) =>
  (element.getAttribute('aria-describedby') ?? '')
    .split(' ')
    .filter(Boolean)
    .map((id) => document.getElementById(id)?.textContent)
    .join(' ');

describe('a refused submit', () => {
  it.each<[string, Partial<BreakDefinition>, string, string]>([
    ['the name before the numbers', { name: ' ', durationSeconds: 0 }, 'Break Name', 'Name is required'],
    ['the interval before the duration', { intervalMinutes: 0, durationSeconds: 0 }, 'Interval (minutes)', 'Must be greater than 0'],
    ['the duration', { durationSeconds: -2 }, 'Duration (seconds)', 'Must be greater than 0'],
  ])('focuses the first refused field, %s, described by its message, and scrolls it into view', (_case, change, label, message) => {
    const { onSubmit, scrolled } = showForm({ ...water, ...change });
    submit();
    expect(onSubmit).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(field(label));
    expect(description(field(label))).toBe(message);
    expect(scrolled).toEqual([field(label)]);
  });

  it('focuses the field again on every refused submit', () => {
    showForm({ ...water, name: '' });
    submit();
    field('Duration (seconds)').focus();
    submit();
    expect(document.activeElement).toBe(field('Break Name'));
  });

  it('marks both time fields refused, with a red border, and focuses the start', () => {
    showForm({ ...water, startTime: '18:00', endTime: '09:00' });
    fireEvent.click(advancedToggle());
    submit();
    for (const label of ['Start Time', 'End Time']) {
      expect(field(label).getAttribute('aria-invalid'), label).toBe('true');
      expect(description(field(label))).toBe('Start time must be before end time');
    }
    expect(document.activeElement).toBe(field('Start Time'));
  });

  it('with the advanced section closed, focuses its toggle, which carries the time message unseen', () => {
    showForm({ ...water, startTime: '18:00', endTime: '09:00' });
    submit();
    expect(document.activeElement).toBe(advancedToggle());
    expect(description(advancedToggle())).toBe('Start time must be before end time');
    expect(screen.getByText('Start time must be before end time').classList.contains('visually-hidden')).toBe(true);

    fireEvent.click(advancedToggle());
    expect(advancedToggle().hasAttribute('aria-describedby')).toBe(false);
    expect(screen.getByText('Start time must be before end time').classList.contains('visually-hidden')).toBe(false);
  });
});
