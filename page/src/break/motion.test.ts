import { describe, expect, it } from 'vitest';
import { fillAt, fillFrameTime, pulseAt, pulseElapsed, pulseSteps, type FillClock } from './motion';

// The break badge's pulse is written out as held steps of opacity; these checks keep that list
// true to the kit's pulse: opacity 1 → 0.5 → 1 over the cycle, each half eased by
// cubic-bezier(0.4, 0, 0.6, 1), every step taken where the eased curve passes half-way to it.

function cubicBezierEase(x1: number, y1: number, x2: number, y2: number, x: number): number {
  const at = (s: number, a: number, b: number) => 3 * a * s * (1 - s) ** 2 + 3 * b * s * s * (1 - s) + s ** 3;
  let low = 0;
  let high = 1;
  for (let i = 0; i < 60; i++) {
    const middle = (low + high) / 2;
    if (at(middle, x1, x2) < x) low = middle;
    else high = middle;
  }
  return at((low + high) / 2, y1, y2);
}

function pulseOpacity(cycle: number): number {
  const half = cycle <= 0.5 ? cycle / 0.5 : (cycle - 0.5) / 0.5;
  const eased = cubicBezierEase(0.4, 0, 0.6, 1, half);
  return cycle <= 0.5 ? 1 - 0.5 * eased : 0.5 + 0.5 * eased;
}

describe('the break badge pulse', () => {
  const frames = pulseSteps;

  it('starts at full opacity, reaches half at mid-cycle and comes back', () => {
    expect(frames[0]).toEqual([0, 1]);
    expect(Math.min(...frames.map(([, opacity]) => opacity))).toBe(0.5);
    expect(frames.at(-1)?.[1]).toBe(1);
  });

  it('moves in equal steps, each where the eased curve passes half-way to it', () => {
    expect(frames.length).toBeGreaterThan(8);
    for (let i = 1; i < frames.length; i++) {
      const [time, opacity] = frames[i]!;
      const [before, previous] = frames[i - 1]!;
      expect(time).toBeGreaterThan(before);
      expect(Math.abs(opacity - previous)).toBeCloseTo(1 / 16, 6);
      expect(pulseOpacity(time)).toBeCloseTo((opacity + previous) / 2, 3);
    }
  });
});

describe('the pulse over time', () => {
  it.each([
    // ms since the window opened → opacity held, and when the next step comes
    [0, 1, 170],
    [170, 0.9375, 295],
    [900, 0.5, 1170],
    [1999, 1, 2000],
    [2000, 1, 2170],
    [4900, 0.5, 5170],
  ])('at %i ms: %f until %i', (elapsed, opacity, next) => {
    const step = pulseAt(elapsed);
    expect(step.value).toBe(opacity);
    expect(step.next).toBe(next);
  });

  it('takes sixteen steps a cycle, each at a later time', () => {
    let at = 0;
    const values: number[] = [];
    while (at < 2000) {
      const step = pulseAt(at);
      values.push(step.value);
      expect(step.next).toBeGreaterThan(at);
      at = step.next;
    }
    expect(values).toHaveLength(17);
    expect(at).toBe(2000);
  });
});

describe('the fill over time', () => {
  const end = 1_000_000;
  // A two-minute break whose window opened with 100 s left, on a bar of four steps a second.
  const clock = (still = false): FillClock => ({ endTime: end, total: 120, openedWith: 100, stepsPerSecond: 4, still });
  const percent = (remaining: number) => 100 - (remaining / 120) * 100;

  it.each([
    // seconds before the end → percentage held, and when it next changes (seconds before the end)
    ['the opening second holds still', 99.5, percent(100), 99],
    ['the next second starts where the first stood', 99, percent(100), 98.75],
    ['and steps a quarter of a second at a time', 98.6, percent(99.75), 98.5],
    ['its last step', 98.1, percent(99.25), 98],
    ['reaching the figure as the countdown moves on', 98, percent(99), 97.75],
  ])('%s', (_case, before, value, next) => {
    const step = fillAt(clock(), end - before * 1000);
    expect(step.value).toBeCloseTo(value, 9);
    expect(step.next).toBe(end - next * 1000);
  });

  it('jumps once a second to the figure shown with reduced motion', () => {
    const step = fillAt(clock(true), end - 98.6 * 1000);
    expect(step.value).toBeCloseTo(percent(99), 9);
    expect(step.next).toBe(end - 98_000);
  });

  it('never leaves 0 to 100 %', () => {
    expect(fillAt({ ...clock(), openedWith: 200 }, end - 150_000).value).toBe(0);
    expect(fillAt(clock(), end - 1).value).toBeLessThanOrEqual(100);
  });
});

describe('frames shared', () => {
  it('puts a pulse step on every second of the countdown', () => {
    const end = 1_000_000;
    for (const secondsLeft of [1, 2, 59, 60]) {
      const boundary = end - secondsLeft * 1000;
      const before = pulseAt(pulseElapsed(end, boundary - 1));
      expect(before.next).toBe(pulseElapsed(end, boundary));
    }
  });

  it.each([
    // fill step due, next pulse step → frame the fill is drawn in
    [1000, 1000, 1000],
    [1000, 1125, 1125],
    [1000, 1126, 1000],
    [1000, 990, 1000],
  ])('a fill step due at %i with a pulse step at %i is drawn at %i', (fill, pulse, frame) => {
    expect(fillFrameTime(fill, pulse)).toBe(frame);
  });
});
