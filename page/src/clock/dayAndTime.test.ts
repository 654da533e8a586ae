import { describe, expect, it } from 'vitest';
import { dayAndTime } from './dayAndTime';

// Moments on the local clock, so that the table reads the same in every zone.
const at = (month: number, day: number, hours: number, minutes = 0) => new Date(2026, month - 1, day, hours, minutes).getTime();
// Saturday 19 December 2026, 18:05.
const now = at(12, 19, 18, 5);

describe('dayAndTime', () => {
  it.each([
    ['later today', at(12, 19, 23, 59), '23:59'],
    ['now', now, '18:05'],
    ['tomorrow just after midnight', at(12, 20, 0, 0), 'tomorrow 00:00'],
    ['tomorrow evening, more than a day off', at(12, 20, 20, 30), 'tomorrow 20:30'],
    ['on Monday', at(12, 21, 9, 0), 'Monday 09:00'],
    ['six days on', at(12, 25, 7, 5), 'Friday 07:05'],
    ['a week on', at(12, 26, 9, 0), 'Sat 26 Dec 09:00'],
    ['into the next year', at(13, 4, 9, 0), 'Mon 4 Jan 09:00'],
    ['yesterday', at(12, 18, 9, 0), 'Fri 18 Dec 09:00'],
  ])('%s reads %j', (_case, moment, text) => {
    expect(dayAndTime(moment, now)).toBe(text);
  });
});
