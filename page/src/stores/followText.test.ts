import { describe, expect, it } from 'vitest';
import { followText } from './followText';

describe('what the views say of a break that follows the person', () => {
  it.each([
    [{ heldFor: 'call', countedWhileAway: false, isPaused: false }, 'Waiting for your call to end'],
    [{ heldFor: 'fullscreen', countedWhileAway: false, isPaused: false }, 'Waiting for your full-screen work to end'],
    [{ heldFor: null, countedWhileAway: true, isPaused: false }, 'Counted while you were away'],
    // A hold is news of now; the counted break is news of before.
    [{ heldFor: 'call', countedWhileAway: true, isPaused: false }, 'Waiting for your call to end'],
    [{ heldFor: null, countedWhileAway: false, isPaused: false }, null],
    [{ heldFor: 'call', countedWhileAway: true, isPaused: true }, null],
  ] as const)('%o reads %s', (status, text) => {
    expect(followText(status)).toBe(text);
  });
});
