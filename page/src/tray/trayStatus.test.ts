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
});
