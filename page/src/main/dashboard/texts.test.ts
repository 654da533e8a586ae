import { describe, expect, it } from 'vitest';
import { presetBreaks } from '../../bridge';
import { formatCountdown, greeting, nextBreakTexts, scheduleSummary } from './texts';

describe('formatCountdown', () => {
  it.each<[number | null | undefined, string]>([
    [null, '--:--'],
    [undefined, '--:--'],
    [-1, '--:--'],
    [-0.5, '--:--'],
    [Number.NaN, '--:--'],
    [0, '00:00'],
    [0.9, '00:00'],
    [59, '00:59'],
    [65.7, '01:05'],
    [3599.9, '59:59'],
    [3600, '1h 00m 00s'],
    [3725, '1h 02m 05s'],
    [36000 + 59 * 60 + 59.99, '10h 59m 59s'],
    [100 * 3600, '100h 00m 00s'],
  ])('reads %s seconds as %s', (seconds, text) => {
    expect(formatCountdown(seconds)).toBe(text);
  });
});

describe('scheduleSummary', () => {
  it.each([
    [45, 120, 'Every 45m • 2m'],
    [30, 60, 'Every 30m • 1m'],
    [60, 90, 'Every 60m • 1m 30s'],
    [20, 100, 'Every 20m • 1m 40s'],
    [20, 119, 'Every 20m • 1m 59s'],
    [90, 5400, 'Every 90m • 90m'],
    [90, 3601, 'Every 90m • 60m 1s'],
    [10, 59, 'Every 10m • 59s'],
    [5, 45, 'Every 5m • 45s'],
    [1, 0, 'Every 1m • 0s'],
  ])('every %s minutes for %s seconds reads %j', (intervalMinutes, durationSeconds, text) => {
    expect(scheduleSummary({ intervalMinutes, durationSeconds })).toBe(text);
  });
});

describe('greeting', () => {
  it.each([
    [0, 'Good morning'],
    [11, 'Good morning'],
    [12, 'Good afternoon'],
    [16, 'Good afternoon'],
    [17, 'Good evening'],
    [23, 'Good evening'],
  ])('at %s o\'clock says %s', (hour, text) => {
    expect(greeting(hour)).toBe(text);
  });
});

describe('nextBreakTexts', () => {
  const water = { ...presetBreaks()[0]! };
  const local = (day: number, hours: number, minutes = 0) => new Date(2026, 11, day, hours, minutes).getTime();
  // Saturday 19 December 2026, 18:30.
  const now = local(19, 18, 30);
  const running = { isPaused: false, pauseExpiration: null, nextBreak: water, nextBreakAt: null, remainingSeconds: 600 };
  it.each([
    ['ten minutes off', running, ['Your next break is in', '10:00', null]],
    ['exactly a day off', { ...running, remainingSeconds: 86400 }, ['Your next break is in', '24h 00m 00s', null]],
    // Monday 09:00 is 38.5 hours after Saturday 18:30.
    ['on Monday morning', { ...running, remainingSeconds: 38.5 * 3600 }, ['Your next break is due', 'Monday 09:00', null]],
    ['the core\'s due time', { ...running, remainingSeconds: 90000, nextBreakAt: local(20, 19, 45) }, ['Your next break is due', 'Tomorrow 19:45', null]],
    ['paused without an end', { ...running, isPaused: true }, ['Your next break is in', 'PAUSED', null]],
    ['paused for an hour', { ...running, isPaused: true, pauseExpiration: local(19, 19, 30) }, ['Your next break is in', 'PAUSED', 'Until 19:30']],
    ['paused for twelve hours', { ...running, isPaused: true, pauseExpiration: local(20, 6, 30) }, ['Your next break is in', 'PAUSED', 'Until tomorrow 06:30']],
    ['nothing due', { ...running, nextBreak: null, remainingSeconds: null }, ['Your next break is in', '--:--', null]],
  ])('%s', (_case, status, [caption, countdown, pauseEnd]) => {
    expect(nextBreakTexts(status, now)).toEqual({ caption, countdown, pauseEnd });
  });
});
