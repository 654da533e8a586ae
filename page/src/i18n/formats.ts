// Dates, times, weekdays and numbers in the desktop's time locale. Without one (the page outside
// the window server, or the C locale) the page keeps its own English forms on the 24-hour clock.
import type { TimeClock } from '../kit/Input/timeTyping';
import { pageLocale } from './pageLocale';

const englishWeekdays = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
const englishShortWeekdays = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const englishShortMonths = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

const twoDigits = (value: number) => String(value).padStart(2, '0');

// A Sunday, so that weekday w is this date plus w days (UTC, away from any zone's change).
const knownSunday = Date.UTC(2024, 0, 7, 12);

export type WeekdayStyle = 'long' | 'short' | 'narrow';

// 0 Sunday … 6 Saturday.
export function weekdayText(weekday: number, style: WeekdayStyle, tag: string | null = pageLocale().formatTag): string {
  if (tag === null) {
    const name = englishWeekdays[weekday];
    return style === 'long' ? name : style === 'short' ? englishShortWeekdays[weekday] : name[0];
  }
  return new Intl.DateTimeFormat(tag, { weekday: style, timeZone: 'UTC' }).format(knownSunday + weekday * 86_400_000);
}

// The seven weekdays from the locale's first (Sunday where nothing says otherwise).
export function weekdaysInOrder(firstWeekday: number = pageLocale().firstWeekday ?? 0): number[] {
  return Array.from({ length: 7 }, (_, index) => (firstWeekday + index) % 7);
}

// A local time of day, "14:30" or, where the locale reads the 12-hour clock, "2:30 PM".
export function timeOfDayText(date: Date, tag: string | null = pageLocale().formatTag): string {
  if (tag === null) return `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
  return new Intl.DateTimeFormat(tag, { hour: 'numeric', minute: '2-digit' }).format(date);
}

// "Mon 28 Dec", or the locale's short form of weekday, day and month.
export function shortDateText(date: Date, tag: string | null = pageLocale().formatTag): string {
  if (tag === null)
    return `${englishShortWeekdays[date.getDay()]} ${date.getDate()} ${englishShortMonths[date.getMonth()]}`;
  return new Intl.DateTimeFormat(tag, { weekday: 'short', day: 'numeric', month: 'short' }).format(date);
}

export function numberText(value: number, tag: string | null = pageLocale().formatTag): string {
  return tag === null ? String(value) : new Intl.NumberFormat(tag).format(value);
}

// Whether the locale's clock has twelve hours, for the time fields.
export function usesTwelveHours(tag: string | null = pageLocale().formatTag): boolean {
  if (tag === null) return false;
  const hour = new Intl.DateTimeFormat(tag, { hour: 'numeric' }).resolvedOptions().hourCycle;
  return hour === 'h11' || hour === 'h12';
}

// The time fields' clock: the locale's 12- or 24-hour form, with its words for before and after
// noon ("AM", "PM").
export function timeFieldClock(tag: string | null = pageLocale().formatTag): TimeClock {
  if (!usesTwelveHours(tag) || tag === null) return { twelveHours: false, am: '', pm: '' };
  const period = (hour: number) =>
    new Intl.DateTimeFormat(tag, { hour: 'numeric', hour12: true, timeZone: 'UTC' })
      .formatToParts(Date.UTC(2024, 0, 1, hour))
      .find((part) => part.type === 'dayPeriod')?.value ?? (hour < 12 ? 'AM' : 'PM');
  return { twelveHours: true, am: period(9), pm: period(15) };
}
