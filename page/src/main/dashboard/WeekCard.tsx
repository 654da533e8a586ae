import { useEffect, useId, useState } from 'preact/hooks';
import { call, onEvent, type HistoryDays } from '../../bridge';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../../kit';
import { localeFirstWeekday, weekStart, addDays, weekdayName } from '../../history/days';
import { todaySummary, weekOf, type WeekDay } from './weekHistory';
import './WeekCard.css';
import { pageLocale, t } from '../../i18n';

// The week's history from the core, asked again whenever an outcome is recorded.
export function useWeekHistory(firstWeekday: number): HistoryDays | null {
  const [history, setHistory] = useState<HistoryDays | null>(null);
  useEffect(() => {
    let current = true;
    async function load() {
      try {
        // The core knows today in the user's zone; the week is asked for once that is known.
        const { today } = await call('history.days', {});
        const from = weekStart(today, firstWeekday);
        const week = await call('history.days', { from, to: addDays(from, 6) });
        if (current) setHistory(week);
      } catch (error) {
        console.error('Failed to load the history:', error);
      }
    }
    void load();
    const stop = onEvent('history-changed', () => void load());
    return () => {
      current = false;
      stop();
    };
  }, [firstWeekday]);
  return history;
}

export function WeekCard() {
  // The desktop's first weekday where the window server gives it, else the language's.
  const firstWeekday = pageLocale().firstWeekday ?? localeFirstWeekday();
  const history = useWeekHistory(firstWeekday);
  return <WeekChart history={history} firstWeekday={firstWeekday} />;
}

export interface WeekChartProps {
  history: HistoryDays | null;
  firstWeekday: number;
}

// Seven bars, each split into breaks taken and breaks missed, with the same numbers in a table
// for screen readers (the bars themselves are hidden from them).
export function WeekChart({ history, firstWeekday }: WeekChartProps) {
  const titleId = useId();
  const week = history === null ? [] : weekOf(history, firstWeekday);
  const today = week.find((day) => day.isToday);
  const highest = Math.max(1, ...week.map((day) => day.taken + day.missed));
  return (
    <Card class="week-card" role="region" aria-labelledby={titleId}>
      <CardHeader>
        <CardTitle level={2} id={titleId}>
          {t('This Week')}
        </CardTitle>
        <CardDescription data-testid="week-today">
          {today === undefined ? '' : todaySummary(today.taken, today.missed)}
        </CardDescription>
      </CardHeader>
      <CardContent>
        <div class="week-card__chart" aria-hidden="true">
          {week.map((day) => (
            <Bar key={day.date} day={day} highest={highest} />
          ))}
        </div>
        <div class="week-card__legend" aria-hidden="true">
          <span class="week-card__key week-card__key--taken" />
          {t('Taken')}
          <span class="week-card__key week-card__key--missed" />
          {t('Skipped')}
        </div>
        <table class="visually-hidden" data-testid="week-table">
          <caption>{t('Breaks this week')}</caption>
          <thead>
            <tr>
              <th scope="col">{t('Day')}</th>
              <th scope="col">{t('Taken')}</th>
              <th scope="col">{t('Skipped')}</th>
            </tr>
          </thead>
          <tbody>
            {week
              .filter((day) => day.shown)
              .map((day) => (
                <tr key={day.date}>
                  <th scope="row">{weekdayName(day.date, 'long')}</th>
                  <td>{day.taken}</td>
                  <td>{day.missed}</td>
                </tr>
              ))}
          </tbody>
        </table>
      </CardContent>
    </Card>
  );
}

function Bar({ day, highest }: { day: WeekDay; highest: number }) {
  const share = (count: number) => `${(count / highest) * 100}%`;
  return (
    <div class={day.isToday ? 'week-card__day week-card__day--today' : 'week-card__day'} data-date={day.date}>
      <div class={day.shown ? 'week-card__track' : 'week-card__track week-card__track--none'}>
        {day.shown && (
          <>
            <div class="week-card__segment week-card__segment--missed" style={{ height: share(day.missed) }} />
            <div class="week-card__segment week-card__segment--taken" style={{ height: share(day.taken) }} />
          </>
        )}
      </div>
      <span class="week-card__label">{weekdayName(day.date)}</span>
    </div>
  );
}
