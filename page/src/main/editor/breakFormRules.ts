// The break editor's rules for what the user types, kept pure for tables of cases.
import type { BreakDefinition } from '../../bridge';
import { t } from '../../i18n';

export type BreakFormErrorKey = 'name' | 'intervalMinutes' | 'durationSeconds' | 'time';
export type BreakFormErrors = Partial<Record<BreakFormErrorKey, string>>;

// A break covers the screen for a day at most; the core reads a longer one as a day.
export const maxBreakDurationSeconds = 24 * 60 * 60;

// Every rule is applied on every submit; an empty result lets the record through.
export function validateBreak(record: BreakDefinition): BreakFormErrors {
  const errors: BreakFormErrors = {};
  if (record.name.trim() === '') errors.name = t('Name is required');
  if (record.intervalMinutes <= 0) errors.intervalMinutes = t('Must be greater than 0');
  if (record.durationSeconds <= 0) errors.durationSeconds = t('Must be greater than 0');
  else if (record.durationSeconds > maxBreakDurationSeconds)
    errors.durationSeconds = t('Must be at most {max} (24 hours)', { max: maxBreakDurationSeconds });
  // HH:MM texts compare as text in time order.
  if (!(record.startTime < record.endTime)) errors.time = t('Start time must be before end time');
  return errors;
}

// The record as it is handed on: a skip lock longer than the break would lock nothing more (the
// break ends first), so it is cut to the break's duration.
export function boundedBreak(record: BreakDefinition): BreakDefinition {
  if (record.skipAfterSeconds === undefined || record.skipAfterSeconds <= record.durationSeconds) return record;
  return { ...record, skipAfterSeconds: record.durationSeconds };
}

// Sunday is 0. Clicking a day takes it out, or puts it in and keeps the list ascending.
export function toggleDay(days: readonly number[], day: number): number[] {
  return days.includes(day) ? days.filter((item) => item !== day) : [...days, day].sort((a, b) => a - b);
}
