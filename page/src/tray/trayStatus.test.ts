import { describe, expect, it } from 'vitest';
import { presetBreaks } from '../bridge';
import { trayStatusText } from './trayStatus';

const water = presetBreaks()[0]!;

describe('tray status text', () => {
  it.each([
    ['due in 90 s', { nextBreak: water, remainingSeconds: 90, isPaused: false }, '2 min'],
    ['due in 60 s', { nextBreak: water, remainingSeconds: 60, isPaused: false }, '1 min'],
    ['due in 0.2 s', { nextBreak: water, remainingSeconds: 0.2, isPaused: false }, '1 min'],
    ['a break on show', { nextBreak: water, remainingSeconds: 0, isPaused: false }, '0 min'],
    ['due in 7 minutes', { nextBreak: water, remainingSeconds: 420, isPaused: false }, '7 min'],
    ['paused', { nextBreak: water, remainingSeconds: 90, isPaused: true }, 'Paused'],
    ['paused with nothing scheduled', { nextBreak: null, remainingSeconds: null, isPaused: true }, 'Paused'],
    ['no next break', { nextBreak: null, remainingSeconds: null, isPaused: false }, 'No breaks scheduled'],
    ['no countdown', { nextBreak: water, remainingSeconds: null, isPaused: false }, 'No breaks scheduled'],
  ])('%s reads %j', (_case, status, text) => {
    expect(trayStatusText(status)).toBe(text);
  });

  // Saturday 19 December 2026, 20:00 on the local clock.
  const local = (day: number, hours: number, minutes = 0) => new Date(2026, 11, day, hours, minutes).getTime();
  const now = local(19, 20);
  it.each([
    ['paused for an hour', { nextBreak: water, remainingSeconds: 90, isPaused: true, pauseExpiration: local(19, 21) }, 'Paused until 21:00'],
    ['paused for today at 20:00', { nextBreak: water, remainingSeconds: 90, isPaused: true, pauseExpiration: local(20, 8) }, 'Paused until tomorrow 08:00'],
    ['due in a day', { nextBreak: water, remainingSeconds: 86400, isPaused: false }, '1440 min'],
    ['due on Monday at 09:00', { nextBreak: water, remainingSeconds: 37 * 3600, isPaused: false }, 'Monday 09:00'],
    ['due at the core\'s time', { nextBreak: water, remainingSeconds: 90000, isPaused: false, nextBreakAt: local(21, 7, 15) }, 'Monday 07:15'],
  ])('%s reads %j', (_case, status, text) => {
    expect(trayStatusText(status, now)).toBe(text);
  });
});
