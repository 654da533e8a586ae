// The break window's arithmetic, kept pure so that every rule can be checked against a table.
// Everything is computed from the wall clock against the fixed times in the URL, never by
// counting ticks, so a window opened again mid-break resumes where the break stands.
import type { BreakDefinition } from '../bridge';

export interface BreakParameters {
  id: string | null;
  // Milliseconds since the Unix epoch; null when the parameter is missing, empty or not a number.
  startTime: number | null;
  endTime: number | null;
}

export interface BreakInfo {
  name: string;
  description: string;
  icon: string;
}

export const fallbackBreakInfo: BreakInfo = {
  name: 'Break Time',
  description: 'Time to take a step back and relax.',
  icon: 'Coffee',
};

function parseInstant(text: string | null): number | null {
  if (text === null || text === '') return null;
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) ? null : value;
}

export function readBreakParameters(search: string): BreakParameters {
  const parameters = new URLSearchParams(search);
  return {
    id: parameters.get('id'),
    startTime: parseInstant(parameters.get('startTime')),
    endTime: parseInstant(parameters.get('endTime')),
  };
}

export function findBreak(breaks: readonly BreakDefinition[], id: string | null): BreakDefinition | undefined {
  return id === null ? undefined : breaks.find((item) => item.id === id);
}

export function breakInfoOf(definition: BreakDefinition | undefined): BreakInfo {
  if (definition === undefined) return fallbackBreakInfo;
  return { name: definition.name, description: definition.description, icon: definition.icon };
}

// A record's own lock wins whenever it has one, 0 included; only a record without it (or no
// record at all) falls back to the settings' default.
export function skipLockSeconds(definition: BreakDefinition | undefined, defaultSkipLockDuration: number): number {
  const own = definition?.skipAfterSeconds;
  return typeof own === 'number' ? own : defaultSkipLockDuration;
}

export function skipAllowedAt(startTime: number, lockSeconds: number): number {
  return startTime + lockSeconds * 1000;
}

export function totalSeconds(startTime: number, endTime: number): number {
  return Math.ceil((endTime - startTime) / 1000);
}

// Seconds left, rounded up; 0 or less means the break is over.
export function remainingSeconds(endTime: number, now: number): number {
  return Math.ceil((endTime - now) / 1000);
}

// Seconds until skipping is allowed; 0 once it is.
export function skipWait(allowedAt: number, now: number): number {
  return Math.max(0, Math.ceil((allowedAt - now) / 1000));
}

export function formatCountdown(remaining: number): string {
  const minutes = Math.floor(remaining / 60);
  const seconds = remaining % 60;
  return `${String(minutes).padStart(2, '0')}:${String(seconds).padStart(2, '0')}`;
}

export function progressPercent(remaining: number, total: number): number {
  return Math.min(100, Math.max(0, 100 - (remaining / total) * 100));
}

// At most the frame rate the fill's motion ever had.
const maxFillStepsPerSecond = 60;

// Each second the fill grows by 1/total of the bar and glides there. Drawn in one step for every
// device pixel it moves, the glide looks as it would at the screen's frame rate, while the page
// paints only when a pixel changes: for most breaks a few times a second instead of sixty.
export function fillStepsPerSecond(barDevicePixels: number, total: number): number {
  if (!(barDevicePixels > 0) || !(total > 0)) return maxFillStepsPerSecond;
  return Math.min(maxFillStepsPerSecond, Math.max(1, Math.ceil(barDevicePixels / total)));
}

// Escape or Enter end the break once the lock has run out; a missing start counts from 0.
export function keyClosesBreak(key: string, now: number, startTime: number | null, lockSeconds: number): boolean {
  if (key !== 'Escape' && key !== 'Enter') return false;
  return now >= skipAllowedAt(startTime ?? 0, lockSeconds);
}
