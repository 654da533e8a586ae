// What the week card shows of the history: the seven days of the week that holds today, each as
// breaks taken (also away from the screen) and breaks missed (skipped or closed before the lock), and
// today's figures in words. Breaks held back (postponed, paused, held for a call) count only once
// they end one way or the other.
import type { HistoryDay, HistoryDays } from '../../bridge';
import { addDays, emptyDay, weekStart } from '../../history/days';
import { t, tn } from '../../i18n';

export interface WeekDay {
  date: string;
  taken: number;
  missed: number;
  // Before the first run or after today: nothing to show.
  shown: boolean;
  isToday: boolean;
}

export function breaksTaken(day: HistoryDay): number {
  return day.taken + day.countedWhileAway;
}

export function breaksMissed(day: HistoryDay): number {
  return day.skipped + day.bypassed;
}

// The seven days from the week's first day, whichever of them the history holds.
export function weekOf(history: HistoryDays, firstWeekday: number): WeekDay[] {
  const start = weekStart(history.today, firstWeekday);
  const byDate = new Map(history.days.map((day) => [day.date, day]));
  // Before any outcome the first run is today.
  const firstDay = history.firstDay ?? history.today;
  return Array.from({ length: 7 }, (_, index) => {
    const date = addDays(start, index);
    const day = byDate.get(date) ?? emptyDay(date);
    return {
      date,
      taken: breaksTaken(day),
      missed: breaksMissed(day),
      shown: date >= firstDay && date <= history.today,
      isToday: date === history.today,
    };
  });
}

export function todaySummary(taken: number, missed: number): string {
  const total = taken + missed;
  if (total === 0) return t('No breaks yet today');
  // Translators: {count} is the number of breaks due so far today, {taken} how many of them were taken.
  return tn('{taken} of {count} break taken today', '{taken} of {count} breaks taken today', total, { taken });
}
