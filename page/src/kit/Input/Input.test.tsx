import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import { afterEach, describe, expect, it } from 'vitest';
import { NumberInput } from './NumberInput';
import { TimeInput } from './TimeInput';
import { isClockTime, leadingInteger } from './typedText';

afterEach(cleanup);

// Types `text` into the field one key at a time, as the engine reports it: one input event per key,
// each key replacing the selection, or going in at the caret.
function typeKeys(field: HTMLInputElement, text: string) {
  field.focus();
  for (const key of text) {
    const start = field.selectionStart ?? field.value.length;
    const end = field.selectionEnd ?? start;
    fireEvent.input(field, { target: { value: field.value.slice(0, start) + key + field.value.slice(end) } });
  }
}

describe('typed text', () => {
  it.each([
    ['45', 45],
    ['2.9', 2],
    ['1.5', 1],
    ['-5', -5],
    ['-0', 0],
    ['12abc', 12],
    ['1e3', 1],
    ['', null],
    ['-', null],
    ['abc', null],
    [' 12', null],
    ['+5', null],
  ])('%j starts with the integer %s', (text, value) => {
    expect(leadingInteger(text)).toBe(value);
  });

  it.each([
    ['09:00', true],
    ['23:59', true],
    ['00:00', true],
    ['', false],
    ['24:00', false],
    ['9:00', false],
    ['09:00:30', false],
  ])('%j is a whole time: %s', (text, valid) => {
    expect(isClockTime(text)).toBe(valid);
  });
});

describe('NumberInput', () => {
  // An owner that stores what the field hands on, as the views do: null stores `whenNone`.
  function showField(start: number, whenNone = 0, bounds: { min?: number; max?: number } = {}) {
    const handed: (number | null)[] = [];
    let stored = start;
    function Owner() {
      const [value, setValue] = useState(start);
      return (
        <NumberInput
          aria-label="Minutes"
          value={value}
          {...bounds}
          onNumber={(typed) => {
            handed.push(typed);
            stored = typed ?? whenNone;
            setValue(stored);
          }}
        />
      );
    }
    render(<Owner />);
    return { field: screen.getByRole('spinbutton', { name: 'Minutes' }) as HTMLInputElement, handed, stored: () => stored };
  }

  it.each<[string, string, (number | null)[], number]>([
    ['a fraction', '2.9', [2, 2, 2], 2],
    ['another fraction', '1.5', [1, 1, 1], 1],
    ['a negative number', '-3', [null, -3], -3],
    ['letters after digits', '7x', [7, 7], 7],
  ])('keeps %s as typed while focused and hands on the leading integer', (_case, text, expected, shownAfter) => {
    const { field, handed, stored } = showField(60);
    field.focus();
    fireEvent.input(field, { target: { value: '' } });
    handed.length = 0;
    typeKeys(field, text);
    expect(handed).toEqual(expected);
    expect(field.value).toBe(text);
    expect(stored()).toBe(shownAfter);
    fireEvent.blur(field);
    expect(field.value).toBe(String(shownAfter));
  });

  it('shows what an emptied field stores, selected, so that the next key replaces it', () => {
    const { field, stored } = showField(60, 5);
    field.focus();
    fireEvent.input(field, { target: { value: '' } });
    expect(stored()).toBe(5);
    expect(field.value).toBe('5');
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 1]);
    fireEvent.input(field, { target: { value: '-' } });
    fireEvent.input(field, { target: { value: '-4' } });
    expect(field.value).toBe('-4');
    expect(stored()).toBe(-4);
  });

  it.each<[string, number, { min?: number; max?: number }, string, number]>([
    ['up', 5, { min: 1, max: 60 }, 'ArrowUp', 6],
    ['down', 5, { min: 1, max: 60 }, 'ArrowDown', 4],
    ['down at the lower bound', 1, { min: 1, max: 60 }, 'ArrowDown', 1],
    ['up from below the lower bound', -5, { min: 1 }, 'ArrowUp', 1],
    ['down from above the upper bound', 75, { min: 1, max: 60 }, 'ArrowDown', 60],
    ['up without bounds', 75, {}, 'ArrowUp', 76],
  ])('steps %s with the arrow keys, within its bounds', (_case, start, bounds, key, expected) => {
    const { field, stored } = showField(start, 0, bounds);
    fireEvent.keyDown(field, { key });
    expect(stored()).toBe(expected);
    expect(field.value).toBe(String(expected));
    expect(field.getAttribute('aria-valuenow')).toBe(String(expected));
  });
});

describe('TimeInput', () => {
  it('hands on whole times only and shows the stored time again when left', () => {
    const handed: string[] = [];
    render(<TimeInput aria-label="Start Time" value="09:00" onTime={(time) => handed.push(time)} />);
    const field = screen.getByLabelText('Start Time') as HTMLInputElement;
    fireEvent.input(field, { target: { value: '' } });
    fireEvent.input(field, { target: { value: '08:30' } });
    expect(handed).toEqual(['08:30']);
    fireEvent.input(field, { target: { value: '' } });
    fireEvent.blur(field);
    expect(field.value).toBe('09:00');
  });

  it('fills the hours, then the minutes, from typed digits and shows a cleared part as cleared', () => {
    const handed: string[] = [];
    render(<TimeInput aria-label="Start Time" value="09:00" onTime={(time) => handed.push(time)} />);
    const field = screen.getByLabelText('Start Time') as HTMLInputElement;
    fireEvent.focus(field);
    for (const key of '1730') fireEvent.keyDown(field, { key });
    expect(field.value).toBe('17:30');
    expect(handed.at(-1)).toBe('17:30');
    fireEvent.keyDown(field, { key: 'Backspace' });
    expect(field.value).toBe('17:--');
    const count = handed.length;
    fireEvent.keyDown(field, { key: 'a' });
    expect(field.value).toBe('17:--');
    expect(handed.length).toBe(count);
    // Left, the field shows the stored time (here still 09:00, as its caller keeps it).
    fireEvent.blur(field);
    expect(field.value).toBe('09:00');
  });
});
