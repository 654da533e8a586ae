import { describe, expect, it } from 'vitest';
import type { BreakDefinition } from '../bridge';
import {
  fillStepsPerSecond,
  formatCountdown,
  keyClosesBreak,
  progressPercent,
  readBreakParameters,
  remainingSeconds,
  skipLockSeconds,
  skipWait,
  totalSeconds,
} from './countdown';

const start = 1_700_000_000_000;

function definition(skipAfterSeconds?: number): BreakDefinition {
  const record: BreakDefinition = {
    id: 'b',
    name: 'B',
    description: '',
    icon: 'Eye',
    enabled: true,
    intervalMinutes: 30,
    durationSeconds: 120,
    soundEnabled: true,
    activeDays: [1],
    startTime: '00:00',
    endTime: '23:59',
  };
  if (skipAfterSeconds !== undefined) record.skipAfterSeconds = skipAfterSeconds;
  return record;
}

describe('countdown text', () => {
  it.each([
    [120, '02:00'],
    [119, '01:59'],
    [61, '01:01'],
    [60, '01:00'],
    [59, '00:59'],
    [1, '00:01'],
    [599, '09:59'],
    [6000, '100:00'],
    [5999, '99:59'],
  ])('%i seconds read %s', (seconds, text) => {
    expect(formatCountdown(seconds)).toBe(text);
  });
});

describe('remaining and total seconds round up', () => {
  it.each([
    // end - now in ms → seconds shown
    [120_000, 120],
    [119_001, 120],
    [119_000, 119],
    [1, 1],
    [0, 0],
    [-1500, -1],
  ])('%i ms left → %i', (left, seconds) => {
    expect(remainingSeconds(start + left, start)).toBe(seconds);
  });

  it('total is the whole length, rounded up', () => {
    expect(totalSeconds(start, start + 120_000)).toBe(120);
    expect(totalSeconds(start, start + 120_500)).toBe(121);
  });
});

describe('progress', () => {
  it.each([
    // remaining, total, percent
    [120, 120, 0],
    [30, 120, 75],
    [60, 120, 50],
    [1, 120, 100 - (1 / 120) * 100],
    // The clock stands before the start: more remains than the whole break.
    [150, 120, 0],
    [0, 120, 100],
  ])('%i of %i seconds left → %f %', (remaining, total, percent) => {
    expect(progressPercent(remaining, total)).toBeCloseTo(percent, 10);
  });
});

describe('fill steps a second', () => {
  it.each([
    // bar width in device pixels, total seconds, steps: one per pixel the fill moves in a second
    [448, 120, 4],
    [448, 60, 8],
    [896, 60, 15],
    [448, 300, 2],
    // A bar that barely moves still takes its one step a second.
    [448, 6000, 1],
    // A short break on a wide bar moves faster than the screen draws: no more than 60 a second.
    [3000, 5, 60],
    // Before the bar has been laid out its width is unknown: as smooth as the screen allows.
    [0, 120, 60],
    [448, 0, 60],
  ])('a bar of %i pixels, %i seconds → %i', (pixels, total, steps) => {
    expect(fillStepsPerSecond(pixels, total)).toBe(steps);
  });
});

describe('skip lock', () => {
  it.each([
    ['the record has a lock', definition(120), 60, 120],
    ['the record has a lock of 0', definition(0), 60, 0],
    ['the record has no lock', definition(), 45, 45],
    ['no record has the id', undefined, 60, 60],
  ])('%s', (_case, record, defaultLock, lock) => {
    expect(skipLockSeconds(record, defaultLock)).toBe(lock);
  });

  it.each([
    // ms until allowed → wait shown
    [60_000, 60],
    [59_001, 60],
    [1, 1],
    [0, 0],
    [-10_000, 0],
  ])('%i ms before the lock ends → wait %i', (left, wait) => {
    expect(skipWait(start + left, start)).toBe(wait);
  });
});

describe('keys', () => {
  const lock = 60;
  it.each([
    ['Escape', 59_999, false],
    ['Enter', 59_999, false],
    ['Escape', 60_000, true],
    ['Enter', 90_000, true],
    [' ', 90_000, false],
    ['a', 90_000, false],
    ['escape', 90_000, false],
  ])('%j at %i ms into the break → closes: %s', (key, elapsed, closes) => {
    expect(keyClosesBreak(key, start + elapsed, start, lock)).toBe(closes);
  });

  it('counts the lock from 0 when the start is missing', () => {
    expect(keyClosesBreak('Escape', start, null, lock)).toBe(true);
  });
});

describe('URL parameters', () => {
  it.each([
    ['?window=break&id=eye-rest&endTime=2000&startTime=1000', { id: 'eye-rest', startTime: 1000, endTime: 2000 }],
    ['?window=break&id=eye-rest&endTime=2000', { id: 'eye-rest', startTime: null, endTime: 2000 }],
    ['?window=break&id=x&endTime=&startTime=1000', { id: 'x', startTime: 1000, endTime: null }],
    ['?window=break&endTime=abc&startTime=1000', { id: null, startTime: 1000, endTime: null }],
  ])('%s', (search, parameters) => {
    expect(readBreakParameters(search)).toEqual(parameters);
  });
});
