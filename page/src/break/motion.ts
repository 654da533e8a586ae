// The break window's motion as step functions of time: the badge's pulse and the bar's fill.
// Without a compositor every changed frame is painted in software, and a running CSS animation or
// transition keeps the engine drawing at the screen's rate even when its value holds still. The
// view therefore sets each value itself, once when it changes, and sleeps until the next change.
import { progressPercent } from './countdown';

export const pulseCycleMilliseconds = 2000;

// The kit's pulse (opacity down to 0.5 and back, eased cubic-bezier(0.4, 0, 0.6, 1) over each half
// of the cycle) in sixteen equal steps of opacity, each taken when the eased curve passes half-way
// to it: the frames go where the opacity moves, none to the still ends of the curve, so eight a
// second look as smooth as the curve sampled at twelve. [fraction of the cycle, opacity held from it]
export const pulseSteps: ReadonlyArray<readonly [number, number]> = [
  [0, 1],
  [0.0851, 0.9375],
  [0.1474, 0.875],
  [0.1921, 0.8125],
  [0.2312, 0.75],
  [0.2688, 0.6875],
  [0.3079, 0.625],
  [0.3526, 0.5625],
  [0.4149, 0.5],
  [0.5851, 0.5625],
  [0.6474, 0.625],
  [0.6921, 0.6875],
  [0.7312, 0.75],
  [0.7688, 0.8125],
  [0.8079, 0.875],
  [0.8526, 0.9375],
  [0.9149, 1],
];

// A value held until `next` (milliseconds on the same clock as the time asked about).
export interface Step<T> {
  value: T;
  next: number;
}

// Whole milliseconds into the cycle: timers count no finer.
const pulseStepTimes = pulseSteps.map(([fraction]) => Math.round(fraction * pulseCycleMilliseconds));

export function pulseAt(elapsed: number): Step<number> {
  const within = ((elapsed % pulseCycleMilliseconds) + pulseCycleMilliseconds) % pulseCycleMilliseconds;
  const cycleStart = elapsed - within;
  let index = 0;
  while (index + 1 < pulseStepTimes.length && pulseStepTimes[index + 1]! <= within) index++;
  const following = index + 1 < pulseStepTimes.length ? pulseStepTimes[index + 1]! : pulseCycleMilliseconds;
  return { value: pulseSteps[index]![1], next: cycleStart + following };
}

export interface FillClock {
  endTime: number;
  total: number;
  // Seconds left when the window opened: that second the fill holds still.
  openedWith: number;
  stepsPerSecond: number;
  still: boolean;
}

// The fill's percentage at `now`. Each second, once the countdown has moved on, the fill glides to
// the new figure over the following second in equal steps; held still, it jumps there at once.
export function fillAt(clock: FillClock, now: number): Step<number> {
  const remaining = Math.ceil((clock.endTime - now) / 1000);
  const secondStart = clock.endTime - remaining * 1000;
  const secondEnd = secondStart + 1000;
  if (clock.still || remaining >= clock.openedWith) {
    return { value: progressPercent(remaining, clock.total), next: secondEnd };
  }
  const taken = Math.min(clock.stepsPerSecond - 1, Math.floor(((now - secondStart) * clock.stepsPerSecond) / 1000));
  return {
    value: progressPercent(remaining + 1 - taken / clock.stepsPerSecond, clock.total),
    next: Math.min(secondEnd, secondStart + Math.ceil(((taken + 1) * 1000) / clock.stepsPerSecond)),
  };
}

// The pulse's clock: its step from full opacity to the first shade falls on a second of the
// countdown, and so does the step half a cycle later, so the countdown's change each second is
// drawn in a frame the pulse draws anyway. Every screen's window pulses in time with the others.
export function pulseElapsed(endTime: number, now: number): number {
  return now - endTime + pulseStepTimes[1]!;
}

// A fill step waits for a pulse frame this close behind it: a pixel's move held back by at most
// one frame of the pulse costs no frame of its own.
const fillWaitsForPulseMilliseconds = 125;

export function fillFrameTime(fillNext: number, pulseNext: number): number {
  return pulseNext >= fillNext && pulseNext - fillNext <= fillWaitsForPulseMilliseconds ? pulseNext : fillNext;
}
