// @vitest-environment node
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { arcCurves, iconShapes, pathSteps, shapeSteps } from './iconPaths.mjs';

const close = (actual, expected) => {
  expect(actual.length).toBe(expected.length);
  actual.forEach((value, i) => expect(value).toBeCloseTo(expected[i], 3));
};

// A cubic curve's point at t, from the curve's start and its [x1, y1, x2, y2, x, y].
const pointAt = ([sx, sy], [x1, y1, x2, y2, x, y], t) => {
  const u = 1 - t;
  const mix = (a, b, c, d) => u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
  return [mix(sx, x1, x2, x), mix(sy, y1, y2, y)];
};

describe('path data', () => {
  it.each([
    ['absolute lines', 'M10 2L10 4', [['M', 10, 2], ['L', 10, 4]]],
    ['relative lines, and pairs after a move are lines', 'm15 19-3 3-3-3', [['M', 15, 19], ['L', 12, 22], ['L', 9, 19]]],
    ['H and V, absolute and relative', 'M2 12H22v-2h-4V20', [['M', 2, 12], ['L', 22, 12], ['L', 22, 10], ['L', 18, 10], ['L', 18, 20]]],
    ['numbers that run together', 'M.5.5l-.25.75', [['M', 0.5, 0.5], ['L', 0.25, 1.25]]],
    ['a close goes back to the shape start', 'M1 1L3 1ZL1 3', [['M', 1, 1], ['L', 3, 1], ['Z'], ['L', 1, 3]]],
    ['a quadratic curve is a cubic one', 'M0 0Q3 3 6 0', [['M', 0, 0], ['C', 2, 2, 4, 2, 6, 0]]],
    ['S reflects the last control point', 'M0 0C0 1 1 1 1 0S2 -1 2 0', [['M', 0, 0], ['C', 0, 1, 1, 1, 1, 0], ['C', 1, -1, 2, -1, 2, 0]]],
  ])('%s', (_, d, expected) => {
    const steps = pathSteps(d);
    expect(steps.map((step) => step[0])).toEqual(expected.map((step) => step[0]));
    steps.forEach((step, i) => close(step.slice(1), expected[i].slice(1)));
  });

  it('reads arc flags written together with what follows', () => {
    const [, arc] = pathSteps('M0 0A1 1 0 011 1');
    close(arc.slice(-2), [1, 1]);
  });

  it.each([
    ['a path that does not begin with a command', '10 2L3 4'],
    ['a command cut short', 'M10'],
    ['an unknown command', 'M0 0X1 1'],
    ['an arc flag that is not 0 or 1', 'M0 0A1 1 0 2 1 1 1'],
  ])('refuses %s', (_, d) => {
    expect(() => pathSteps(d)).toThrow();
  });
});

describe('arcs', () => {
  it('turn the way the sweep flag says, through the right centre', () => {
    // From (0, 0) to (2, 0) on the unit circle about (1, 0): sweep 1 passes (1, -1), sweep 0 (1, 1).
    for (const [sweep, y] of [
      [1, -1],
      [0, 1],
    ]) {
      const curves = arcCurves(0, 0, 1, 1, 0, 0, sweep, 2, 0);
      expect(curves).toHaveLength(2);
      close(curves[0].slice(4), [1, y]);
      close(curves[1].slice(4), [2, 0]);
    }
  });

  it('stay on the circle between their ends', () => {
    const curves = arcCurves(1, 0, 1, 1, 0, 0, 1, 0, 1);
    expect(curves).toHaveLength(1);
    const [x, y] = pointAt([1, 0], curves[0], 0.5);
    expect(Math.hypot(x, y)).toBeCloseTo(1, 3);
  });

  it('take the large way round when asked', () => {
    // A quarter of the circle the short way, three quarters the long way.
    expect(arcCurves(1, 0, 1, 1, 0, 0, 1, 0, 1)).toHaveLength(1);
    expect(arcCurves(1, 0, 1, 1, 0, 1, 0, 0, 1)).toHaveLength(3);
  });

  it('grow radii too small to reach, and are a line with a zero radius', () => {
    const curves = arcCurves(0, 0, 0.5, 0.5, 0, 0, 1, 4, 0);
    close(curves[0].slice(4), [2, -2]);
    expect(arcCurves(0, 0, 0, 1, 0, 0, 1, 4, 0)).toEqual([[4, 0]]);
    expect(arcCurves(3, 3, 1, 1, 0, 0, 1, 3, 3)).toEqual([]);
  });
});

describe('shapes', () => {
  it('draw a circle as four quarter turns back to its start', () => {
    const steps = shapeSteps('circle', { cx: '12', cy: '12', r: '3' });
    expect(steps.map((step) => step[0])).toEqual(['M', 'C', 'C', 'C', 'C', 'Z']);
    close(steps[0].slice(1), [15, 12]);
    for (const step of steps.slice(1, 5)) expect(Math.hypot(step[5] - 12, step[6] - 12)).toBeCloseTo(3, 3);
  });

  it.each([
    ['line', { x1: 1, y1: 2, x2: 3, y2: 4 }, ['M', 'L']],
    ['polyline', { points: '1 1, 2 2 3 1' }, ['M', 'L', 'L']],
    ['polygon', { points: '1 1 2 2 3 1' }, ['M', 'L', 'L', 'Z']],
    ['rect', { x: 2, y: 2, width: 20, height: 10 }, ['M', 'L', 'L', 'L', 'Z']],
    ['rect', { x: 2, y: 2, width: 20, height: 10, rx: 2 }, ['M', 'L', 'C', 'L', 'C', 'L', 'C', 'L', 'C', 'Z']],
    ['ellipse', { cx: 12, cy: 12, rx: 4, ry: 2 }, ['M', 'C', 'C', 'C', 'C', 'Z']],
  ])('draw a %s', (tag, attributes, ops) => {
    expect(shapeSteps(tag, attributes).map((step) => step[0])).toEqual(ops);
  });

  it('refuse a shape they cannot draw', () => {
    expect(() => shapeSteps('text', {})).toThrow(/cannot be drawn natively/);
    expect(() => shapeSteps('circle', { cx: 1, cy: 1, r: 'wide' })).toThrow(/not a number/);
  });
});

describe("lucide's break icons", () => {
  const types = readFileSync(new URL('../src/bridge/types.ts', import.meta.url), 'utf8');
  const names = [.../export const breakIcons = \[([^\]]*)\]/.exec(types)[1].matchAll(/'(\w+)'/g)].map((match) => match[1]);
  const kebab = (name) => name.replace(/([a-z0-9])([A-Z])/g, '$1-$2').toLowerCase();

  it.each(names)('%s is drawn within its square', async (name) => {
    const { __iconData: data } = await import(`../node_modules/lucide-preact/dist/esm/icons/${kebab(name)}.mjs`);
    const shapes = iconShapes(data);
    expect(shapes.length).toBe(data.node.length);
    for (const shape of shapes) {
      expect(shape[0][0]).toBe('M');
      // Every end point (the last pair of each step) lies inside lucide's 24-unit square.
      for (const step of shape.filter((entry) => entry[0] !== 'Z')) {
        const [x, y] = step.slice(-2);
        expect(x).toBeGreaterThanOrEqual(0);
        expect(x).toBeLessThanOrEqual(24);
        expect(y).toBeGreaterThanOrEqual(0);
        expect(y).toBeLessThanOrEqual(24);
      }
    }
  });
});
