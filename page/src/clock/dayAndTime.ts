// When something happens, as a person reads it off the computer's own clock (its local zone): the
// time alone today, "tomorrow" and the time, the weekday within the week, else the date too.
// Times follow the locale's clock, as the time fields show them (24 hours without a locale).
import { t } from '../i18n/catalogue';
import { shortDateText, timeOfDayText, weekdayText } from '../i18n/formats';

// Calendar days from `now`'s date to `at`'s, counted on the local calendar so that a day of 23 or
// 25 hours (daylight saving) is still one day.
function daysApart(at: Date, now: Date): number {
  const midnight = (date: Date) => Date.UTC(date.getFullYear(), date.getMonth(), date.getDate());
  return Math.round((midnight(at) - midnight(now)) / 86_400_000);
}

// `at` and `now` in milliseconds since the epoch. "14:30", "tomorrow 14:30", "Monday 14:30",
// "Mon 28 Dec 14:30"; a moment already past reads as its date and time too.
export function dayAndTime(at: number, now: number): string {
  const date = new Date(at);
  const time = timeOfDayText(date);
  const days = daysApart(date, new Date(now));
  if (days === 0) return time;
  // Translators: a moment tomorrow, {time} its time of day; the text may begin a sentence.
  if (days === 1) return t('tomorrow {time}', { time });
  if (days > 1 && days < 7) return t('{weekday} {time}', { weekday: weekdayText(date.getDay(), 'long'), time });
  return t('{date} {time}', { date: shortDateText(date), time });
}

// For a text that begins with it.
export function capitalized(text: string): string {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

// The moment the next break is due: the core's own due time where it gives one, else counted
// from now.
export function dueAt(nextBreakAt: number | null, remainingSeconds: number, now: number): number {
  return nextBreakAt ?? now + remainingSeconds * 1000;
}

// A break further off than this reads as its day and time rather than as hours to count down.
export const farOffSeconds = 24 * 60 * 60;
