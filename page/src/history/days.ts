// Calendar days as the history names them, "YYYY-MM-DD", counted on the calendar alone: the
// core has already placed every outcome on its day in the user's zone.
import { historyOutcomes, type HistoryDay, type HistoryDays } from '../bridge/types';
import { pageLocale } from '../i18n/pageLocale';

const dayMs = 24 * 60 * 60 * 1000;

function toUtc(date: string): number {
  const [year, month, day] = date.split('-').map(Number);
  return Date.UTC(year, month - 1, day);
}

function fromUtc(instant: number): string {
  return new Date(instant).toISOString().slice(0, 10);
}

export function addDays(date: string, days: number): string {
  return fromUtc(toUtc(date) + days * dayMs);
}

// 0 Sunday … 6 Saturday.
export function weekdayOf(date: string): number {
  return new Date(toUtc(date)).getUTCDay();
}

// The first day of the week that holds `date`, for weeks that begin on `firstWeekday`.
export function weekStart(date: string, firstWeekday: number): string {
  return addDays(date, -((weekdayOf(date) - firstWeekday + 7) % 7));
}

// The weekday a week begins on where the page's language is spoken: Monday unless the language's
// week information says otherwise.
export function localeFirstWeekday(language: string = navigator.language): number {
  try {
    const locale = new Intl.Locale(language) as Intl.Locale & {
      getWeekInfo?: () => { firstDay: number };
      weekInfo?: { firstDay: number };
    };
    const info = locale.getWeekInfo?.() ?? locale.weekInfo;
    // Week information counts 1 Monday … 7 Sunday.
    if (info !== undefined && info.firstDay >= 1 && info.firstDay <= 7) return info.firstDay % 7;
  } catch {
    // An unknown language tag: the default below.
  }
  return 1;
}

// The short weekday name of `date` in the page's language.
export function weekdayName(date: string, style: 'short' | 'long' = 'short'): string {
  return new Intl.DateTimeFormat(pageLocale().formatTag ?? undefined, { weekday: style, timeZone: 'UTC' }).format(toUtc(date));
}

// Today's date on this computer's clock, for a page that runs without the core.
export function localToday(now: Date = new Date()): string {
  const pad = (value: number) => String(value).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

export function emptyDay(date: string): HistoryDay {
  const day = { date } as HistoryDay;
  for (const outcome of historyOutcomes) day[outcome] = 0;
  return day;
}

// A history with nothing in it, as a page without the core sees it.
export function emptyHistory(today: string, from?: string, to?: string): HistoryDays {
  const last = to ?? today;
  const first = from ?? addDays(last, -6);
  const days: HistoryDay[] = [];
  for (let date = first; date <= last; date = addDays(date, 1)) days.push(emptyDay(date));
  return { today, firstDay: null, days };
}
