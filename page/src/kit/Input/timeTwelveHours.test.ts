import { describe, expect, it } from 'vitest';
import { timeFieldClock } from '../../i18n/formats';
import { isTimeFieldKey, shownTime, typeKey, typingOf, wholeTime, type TimeClock } from './timeTyping';

const clock: TimeClock = { twelveHours: true, am: 'AM', pm: 'PM' };

function typed(start: string, keys: string) {
  let typing = typingOf(start);
  for (const key of keys.match(/\{[^}]+\}|./g) ?? []) typing = typeKey(typing, key.replace(/^\{(.+)\}$/, '$1'), clock);
  return { shown: shownTime(typing, clock), whole: wholeTime(typing) };
}

describe('the time field on the 12-hour clock', () => {
  it.each([
    ['14:30', '', '02:30 PM', '14:30'],
    ['00:05', '', '12:05 AM', '00:05'],
    ['12:00', '', '12:00 PM', '12:00'],
    ['09:00', '230', '02:30 AM', '02:30'],
    ['15:00', '11', '11:00 PM', '23:00'],
    ['15:00', '12', '12:00 PM', '12:00'],
    ['09:00', '12', '12:00 AM', '00:00'],
    ['09:00', '07', '07:00 AM', '07:00'],
    ['09:00', 'p', '09:00 PM', '21:00'],
    ['21:00', 'a', '09:00 AM', '09:00'],
    ['21:00', '{End}{ArrowUp}', '09:00 AM', '09:00'],
    ['09:15', '{ArrowRight}{ArrowRight}{ArrowDown}', '09:15 PM', '21:15'],
    // Digits in the period change nothing; the hours' own arrows still cross noon.
    ['11:00', '{End}5', '11:00 AM', '11:00'],
    ['11:00', '{ArrowUp}', '12:00 PM', '12:00'],
    // A cleared hour keeps the half of the day, and a time is whole again once typed.
    ['16:00', '{Backspace}', '--:00 PM', null],
    ['16:00', '{Backspace}5', '05:00 PM', '17:00'],
  ])('%s, typing %j, shows %j and holds %j', (start, keys, shown, whole) => {
    expect(typed(start, keys)).toEqual({ shown, whole });
  });

  it('takes the first letters of its period words and refuses other letters', () => {
    expect(['a', 'P', 'x'].map((key) => isTimeFieldKey(key, clock))).toEqual([true, true, false]);
    expect(isTimeFieldKey('a')).toBe(false);
  });

  it('follows the locale', () => {
    expect(timeFieldClock('en-US')).toEqual({ twelveHours: true, am: 'AM', pm: 'PM' });
    expect(timeFieldClock('de-DE').twelveHours).toBe(false);
    expect(timeFieldClock(null).twelveHours).toBe(false);
  });
});
