import { readFileSync } from 'node:fs';
import { URL as FileURL } from 'node:url';
import { describe, expect, it } from 'vitest';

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

function keyframes(): Array<[number, number]> {
  // Node's own URL: the test page's URL class knows no file scheme.
  const css = readFileSync(new FileURL('./BreakView.css', import.meta.url), 'utf8');
  const block = /@keyframes break-pulse \{([^@]*?)\n\}/.exec(css)?.[1] ?? '';
  return [...block.matchAll(/([\d.]+)% \{ opacity: ([\d.]+); \}/g)].map((match) => [
    Number(match[1]) / 100,
    Number(match[2]),
  ]);
}

describe('the break badge pulse', () => {
  const frames = keyframes();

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
