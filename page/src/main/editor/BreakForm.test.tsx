import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { newBreakTemplate, presetBreaks, type BreakDefinition } from '../../bridge';
import { BreakForm } from './BreakForm';
import { newBreakId } from './breakId';
import { validateBreak } from './breakFormRules';

const uuidV4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const water = presetBreaks()[0]!;

afterEach(cleanup);

function showForm(initialBreak?: BreakDefinition) {
  const onSubmit = vi.fn();
  const onCancel = vi.fn();
  render(<BreakForm initialBreak={initialBreak} onSubmit={onSubmit} onCancel={onCancel} />);
  return { onSubmit, onCancel };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, text: string) => fireEvent.input(field(label), { target: { value: text } });
// Empties the field, then types `text` one key at a time, as the engine reports it: one input event
// per key, each key replacing the selection or going in at the caret.
function retypeKeys(label: string, text: string) {
  const input = field(label);
  input.focus();
  fireEvent.input(input, { target: { value: '' } });
  for (const key of text) {
    const start = input.selectionStart ?? input.value.length;
    const end = input.selectionEnd ?? start;
    fireEvent.input(input, { target: { value: input.value.slice(0, start) + key + input.value.slice(end) } });
  }
}
const submitButton = () => screen.getByRole('button', { name: /^(Add Break|Save Changes)$/ });
const openAdvanced = () => fireEvent.click(screen.getByRole('button', { name: 'Advanced Settings' }));
const submitted = (onSubmit: ReturnType<typeof vi.fn>) => onSubmit.mock.calls[0]![0] as BreakDefinition;

describe('number and time fields', () => {
  it.each<[string, string, keyof BreakDefinition, number]>([
    ['Duration (seconds)', '2.9', 'durationSeconds', 2],
    ['Interval (minutes)', '1.5', 'intervalMinutes', 1],
    ['Interval (minutes)', '12abc', 'intervalMinutes', 12],
    ['Skip Lock (seconds)', '-5', 'skipAfterSeconds', -5],
    ['Skip Lock (seconds)', '-', 'skipAfterSeconds', 0],
    // Longer than the break itself: the lock ends with the break.
    ['Skip Lock (seconds)', '99999', 'skipAfterSeconds', water.durationSeconds],
  ])('%s typed %j key by key keeps the text and stores %s', (label, text, key, value) => {
    const { onSubmit } = showForm(water);
    openAdvanced();
    retypeKeys(label, text);
    expect(field(label).value).toBe(text);
    fireEvent.click(submitButton());
    expect(submitted(onSubmit)[key]).toBe(value);
  });

  it('shows 0 in an emptied field, replaced by the next key', () => {
    const { onSubmit } = showForm(water);
    const interval = field('Interval (minutes)');
    interval.focus();
    type('Interval (minutes)', '');
    expect(interval.value).toBe('0');
    expect([interval.selectionStart, interval.selectionEnd]).toEqual([0, 1]);
    retypeKeys('Interval (minutes)', '15');
    fireEvent.click(submitButton());
    expect(submitted(onSubmit).intervalMinutes).toBe(15);
  });

  it('refuses a negative interval and duration typed key by key', () => {
    const { onSubmit } = showForm(water);
    retypeKeys('Interval (minutes)', '-3');
    retypeKeys('Duration (seconds)', '-3');
    fireEvent.click(submitButton());
    expect(onSubmit).not.toHaveBeenCalled();
    expect(screen.getAllByText('Must be greater than 0').map((message) => message.id)).toEqual([
      field('Interval (minutes)').getAttribute('aria-describedby'),
      field('Duration (seconds)').getAttribute('aria-describedby'),
    ]);
  });

  it('keeps the last whole time while a time field has a part cleared', () => {
    const { onSubmit } = showForm({ ...water, startTime: '08:00', endTime: '18:00' });
    openAdvanced();
    type('Start Time', '');
    type('End Time', '17:30');
    type('End Time', '');
    fireEvent.click(submitButton());
    expect(submitted(onSubmit)).toMatchObject({ startTime: '08:00', endTime: '17:30' });
  });
});

describe('validation', () => {
  it.each<[string, Partial<BreakDefinition>, Record<string, string>]>([
    ['a valid record', {}, {}],
    ['a name of spaces only', { name: '   ' }, { name: 'Name is required' }],
    ['no interval', { intervalMinutes: 0 }, { intervalMinutes: 'Must be greater than 0' }],
    ['a negative duration', { durationSeconds: -1 }, { durationSeconds: 'Must be greater than 0' }],
    ['equal times', { startTime: '09:00', endTime: '09:00' }, { time: 'Start time must be before end time' }],
    ['a start after the end', { startTime: '18:00', endTime: '09:00' }, { time: 'Start time must be before end time' }],
    ['a negative skip lock and no days', { skipAfterSeconds: -5, activeDays: [] }, {}],
    ['a day-long break', { durationSeconds: 86400, skipAfterSeconds: 86400 }, {}],
    ['a break longer than a day', { durationSeconds: 86401 }, { durationSeconds: 'Must be at most 86400 (24 hours)' }],
    ['an endless break', { durationSeconds: 1e12 }, { durationSeconds: 'Must be at most 86400 (24 hours)' }],
    [
      'everything wrong at once',
      { name: '', intervalMinutes: -3, durationSeconds: 0, startTime: '23:59', endTime: '00:00' },
      {
        name: 'Name is required',
        intervalMinutes: 'Must be greater than 0',
        durationSeconds: 'Must be greater than 0',
        time: 'Start time must be before end time',
      },
    ],
  ])('of %s', (_case, change, messages) => {
    expect(validateBreak({ ...water, ...change })).toEqual(messages);
  });

  it('shows the messages only on submit, keeps them while editing, and hands nothing on', () => {
    const { onSubmit } = showForm();
    expect(screen.queryByText('Name is required')).toBeNull();
    type('Duration (seconds)', '');
    expect(screen.queryByText('Must be greater than 0')).toBeNull();

    fireEvent.click(submitButton());
    expect(onSubmit).not.toHaveBeenCalled();
    expect(screen.getByText('Name is required')).toBeTruthy();
    expect(field('Break Name').getAttribute('aria-invalid')).toBe('true');
    expect(field('Duration (seconds)').getAttribute('aria-invalid')).toBe('true');
    expect(field('Interval (minutes)').getAttribute('aria-invalid')).toBeNull();

    type('Break Name', 'Tea');
    expect(screen.getByText('Name is required')).toBeTruthy();
    type('Duration (seconds)', '30');
    fireEvent.click(submitButton());
    expect(screen.queryByText('Name is required')).toBeNull();
    expect(submitted(onSubmit)).toMatchObject({ name: 'Tea', durationSeconds: 30 });
  });

  it('shows the time message inside the advanced section only', () => {
    const { onSubmit } = showForm({ ...water, startTime: '10:00', endTime: '10:00' });
    fireEvent.click(submitButton());
    expect(onSubmit).not.toHaveBeenCalled();
    expect(document.querySelector('.break-form__error')).toBeNull();
    openAdvanced();
    expect(screen.getByText('Start time must be before end time')).toBeTruthy();
  });
});

describe('BreakForm', () => {
  it('starts a new break from the new-break values with a fresh version-4 id', () => {
    const { onSubmit } = showForm();
    expect(field('Break Name').placeholder).toBe('e.g. Hydration Time');
    expect(field('Description (Optional)').placeholder).toBe('e.g. Drink a glass of water');
    type('Break Name', 'Tea');
    fireEvent.click(screen.getByRole('button', { name: 'Add Break' }));
    const { id, ...rest } = submitted(onSubmit);
    expect(id).toMatch(uuidV4);
    expect(rest).toEqual({ ...newBreakTemplate(), name: 'Tea' });

    cleanup();
    const second = showForm();
    type('Break Name', 'Tea');
    fireEvent.click(submitButton());
    expect(submitted(second.onSubmit).id).not.toBe(id);
  });

  it('hands on the edited record whole and unchanged, surrounding spaces included', () => {
    const { onSubmit } = showForm(water);
    expect(screen.getByRole('button', { name: 'Save Changes' })).toBeTruthy();
    type('Break Name', '  Water  ');
    fireEvent.click(submitButton());
    expect(submitted(onSubmit)).toEqual({ ...water, name: '  Water  ' });
  });

  it('edits a private copy: the given break stays as it was', () => {
    const given = structuredClone(water);
    showForm(given);
    type('Break Name', 'Juice');
    openAdvanced();
    fireEvent.click(screen.getByRole('button', { name: 'Mon' }));
    expect(given).toEqual(water);
  });

  it('chooses one of the eight icons', () => {
    const { onSubmit } = showForm(water);
    const icons = screen.getAllByRole('button', { pressed: false }).concat(screen.getAllByRole('button', { pressed: true }));
    expect(icons.map((button) => button.getAttribute('aria-label')).sort()).toEqual(
      ['Bath', 'Coffee', 'Eye', 'Footprints', 'Heart', 'Moon', 'Move', 'Users'],
    );
    fireEvent.click(screen.getByRole('button', { name: 'Heart' }));
    expect(screen.getByRole('button', { name: 'Heart' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByRole('button', { name: 'Coffee' }).getAttribute('aria-pressed')).toBe('false');
    fireEvent.click(submitButton());
    expect(submitted(onSubmit).icon).toBe('Heart');
  });

  it('edits days, times, skip lock and sound in the advanced section', () => {
    const { onSubmit } = showForm({ ...water, activeDays: [1, 3] });
    expect(screen.queryByText('Active Days')).toBeNull();
    openAdvanced();
    expect(screen.getByRole('button', { name: 'Advanced Settings' }).getAttribute('aria-expanded')).toBe('true');
    fireEvent.click(screen.getByRole('button', { name: 'Sun' }));
    fireEvent.click(screen.getByRole('button', { name: 'Sat' }));
    fireEvent.click(screen.getByRole('button', { name: 'Wed' }));
    fireEvent.click(screen.getByRole('button', { name: 'Tue' }));
    type('Start Time', '08:30');
    type('End Time', '12:00');
    type('Skip Lock (seconds)', '-5');
    expect(screen.getByText('Time before skip is allowed.')).toBeTruthy();
    fireEvent.click(screen.getByRole('switch', { name: 'Play Sound' }));
    fireEvent.click(submitButton());
    expect(submitted(onSubmit)).toMatchObject({
      activeDays: [0, 1, 2, 6],
      startTime: '08:30',
      endTime: '12:00',
      skipAfterSeconds: -5,
      soundEnabled: false,
      enabled: true,
    });
  });

  it('submits on Enter in a field and cancels from its Cancel button', () => {
    const { onSubmit, onCancel } = showForm(water);
    fireEvent.submit(field('Break Name').form!);
    expect(onSubmit).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it('takes no second submit while the first is pending', async () => {
    let finish: () => void = () => undefined;
    const onSubmit = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    render(<BreakForm initialBreak={water} onSubmit={onSubmit} onCancel={vi.fn()} />);
    fireEvent.click(submitButton());
    fireEvent.click(submitButton());
    expect(onSubmit).toHaveBeenCalledTimes(1);
    finish();
    await Promise.resolve();
    await Promise.resolve();
    fireEvent.click(submitButton());
    expect(onSubmit).toHaveBeenCalledTimes(2);
  });
});

describe('newBreakId', () => {
  it('builds a version-4 UUID from random bytes where randomUUID is missing', () => {
    const bytes = Array.from({ length: 16 }, () => 0xff);
    const source = { getRandomValues: (target: Uint8Array) => (target.set(bytes), target) } as unknown as Crypto;
    expect(newBreakId(source)).toBe('ffffffff-ffff-4fff-bfff-ffffffffffff');
    const zeros = { getRandomValues: (target: Uint8Array) => target } as unknown as Crypto;
    expect(newBreakId(zeros)).toBe('00000000-0000-4000-8000-000000000000');
    expect(newBreakId({ getRandomValues: (target: Uint8Array) => crypto.getRandomValues(target) } as unknown as Crypto)).toMatch(uuidV4);
  });

  it('uses randomUUID where there is one', () => {
    expect(newBreakId({ randomUUID: () => 'from-the-platform' } as unknown as Crypto)).toBe('from-the-platform');
  });
});
