// The break editor's rules for what the user types, kept pure for tables of cases.
import type { BreakDefinition } from '../../bridge';

export type BreakFormErrorKey = 'name' | 'intervalMinutes' | 'durationSeconds' | 'time';
export type BreakFormErrors = Partial<Record<BreakFormErrorKey, string>>;

// Every rule is applied on every submit; an empty result lets the record through.
export function validateBreak(record: BreakDefinition): BreakFormErrors {
  const errors: BreakFormErrors = {};
  if (record.name.trim() === '') errors.name = 'Name is required';
  if (record.intervalMinutes <= 0) errors.intervalMinutes = 'Must be greater than 0';
  if (record.durationSeconds <= 0) errors.durationSeconds = 'Must be greater than 0';
  // HH:MM texts compare as text in time order.
  if (!(record.startTime < record.endTime)) errors.time = 'Start time must be before end time';
  return errors;
}

// Sunday is 0. Clicking a day takes it out, or puts it in and keeps the list ascending.
export function toggleDay(days: readonly number[], day: number): number[] {
  return days.includes(day) ? days.filter((item) => item !== day) : [...days, day].sort((a, b) => a - b);
}
