import { act, cleanup, render, screen, within } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { dispatchBridgeEvent, type HistoryDays } from '../../bridge';
import { emptyHistory, localeFirstWeekday, weekStart } from '../../history/days';
import { installFakeHost, type FakeHost } from '../../testing/fakeHost';
import { WeekCard, WeekChart } from './WeekCard';
import { todaySummary, weekOf } from './weekHistory';

// Wednesday 17 December 2025; the week from Monday the 15th.
function history(changes: Record<string, Partial<HistoryDays['days'][number]>>, firstDay: string | null = '2025-12-01'): HistoryDays {
  const base = emptyHistory('2025-12-17', '2025-12-15', '2025-12-21');
  return { ...base, firstDay, days: base.days.map((day) => ({ ...day, ...changes[day.date] })) };
}

const rows = () =>
  within(screen.getByRole('table', { name: 'Breaks this week' }))
    .getAllByRole('row')
    .slice(1)
    .map((row) => [...row.querySelectorAll('th, td')].map((cell) => cell.textContent));

describe('the week of the history', () => {
  it('starts on the given weekday and shows nothing before the first run or after today', () => {
    const cases: Array<{ firstWeekday: number; firstDay: string | null; start: string; shown: string[] }> = [
      { firstWeekday: 1, firstDay: '2025-12-01', start: '2025-12-15', shown: ['2025-12-15', '2025-12-16', '2025-12-17'] },
      { firstWeekday: 0, firstDay: '2025-12-01', start: '2025-12-14', shown: ['2025-12-14', '2025-12-15', '2025-12-16', '2025-12-17'] },
      { firstWeekday: 6, firstDay: '2025-12-16', start: '2025-12-13', shown: ['2025-12-16', '2025-12-17'] },
      // Nothing recorded yet: the first run is today.
      { firstWeekday: 1, firstDay: null, start: '2025-12-15', shown: ['2025-12-17'] },
    ];
    for (const c of cases) {
      const week = weekOf(history({}, c.firstDay), c.firstWeekday);
      expect(week.map((day) => day.date)[0]).toBe(c.start);
      expect(week).toHaveLength(7);
      expect(week.filter((day) => day.shown).map((day) => day.date)).toEqual(c.shown);
    }
  });

  it('counts breaks away from the screen as taken, skipped and bypassed ones as missed, and held ones as neither', () => {
    const week = weekOf(
      history({
        '2025-12-16': { taken: 3, skipped: 1, bypassed: 2, postponed: 4, pausedWhileIdle: 1, countedWhileAway: 2, held: 1 },
      }),
      1,
    );
    expect(week[1]).toMatchObject({ date: '2025-12-16', taken: 5, missed: 3 });
  });

  it('says today in words', () => {
    expect(todaySummary(6, 2)).toBe('6 of 8 breaks taken today');
    expect(todaySummary(1, 0)).toBe('1 of 1 break taken today');
    expect(todaySummary(0, 0)).toBe('No breaks yet today');
  });

  it('takes the week’s first day from the language', () => {
    expect(localeFirstWeekday('en-GB')).toBe(1);
    expect(localeFirstWeekday('not a language tag')).toBe(1);
    // Where the engine knows week information, the United States start on Sunday.
    expect([0, 1]).toContain(localeFirstWeekday('en-US'));
    expect(weekStart('2025-12-17', 0)).toBe('2025-12-14');
  });
});

describe('WeekChart', () => {
  afterEach(cleanup);

  it('draws a bar per day and gives screen readers the same numbers as a table', () => {
    render(
      <WeekChart
        history={history({ '2025-12-15': { taken: 2 }, '2025-12-17': { taken: 6, skipped: 1, bypassed: 1 } }, '2025-12-15')}
        firstWeekday={1}
      />,
    );
    expect(screen.getByRole('region', { name: 'This Week' })).toBeTruthy();
    expect(screen.getByTestId('week-today').textContent).toBe('6 of 8 breaks taken today');
    expect(rows()).toEqual([
      ['Monday', '2', '0'],
      ['Tuesday', '0', '0'],
      ['Wednesday', '6', '2'],
    ]);
    const bars = document.querySelectorAll('.week-card__day');
    expect(bars).toHaveLength(7);
    // The busiest day fills its track; the others in proportion; days to come stay empty.
    const heights = (date: string) =>
      [...document.querySelectorAll(`[data-date="${date}"] .week-card__segment`)].map((segment) => (segment as HTMLElement).style.height);
    expect(heights('2025-12-17')).toEqual(['25%', '75%']);
    expect(heights('2025-12-15')).toEqual(['0%', '25%']);
    expect(heights('2025-12-18')).toEqual([]);
    expect(document.querySelector('.week-card__chart')?.getAttribute('aria-hidden')).toBe('true');
  });

  it('draws nothing before the history has arrived', () => {
    render(<WeekChart history={null} firstWeekday={1} />);
    expect(screen.getByTestId('week-today').textContent).toBe('');
    expect(document.querySelectorAll('.week-card__day')).toHaveLength(0);
  });
});

describe('WeekCard', () => {
  let host: FakeHost;
  let recorded: HistoryDays;
  const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

  beforeEach(() => {
    recorded = history({ '2025-12-17': { taken: 1 } });
    host = installFakeHost({ 'history.days': () => recorded });
  });
  afterEach(() => {
    cleanup();
    host.remove();
  });

  it('asks for the week that holds the core’s today and asks again when an outcome is recorded', async () => {
    render(<WeekCard />);
    await settle();
    const firstWeekday = localeFirstWeekday();
    expect(host.callsOf('history.days')).toEqual([{}, { from: weekStart('2025-12-17', firstWeekday), to: expect.any(String) }]);
    expect(screen.getByTestId('week-today').textContent).toBe('1 of 1 break taken today');

    recorded = history({ '2025-12-17': { taken: 1, skipped: 1 } });
    act(() => dispatchBridgeEvent('history-changed', {}));
    await settle();
    expect(screen.getByTestId('week-today').textContent).toBe('1 of 2 breaks taken today');
    expect(host.callsOf('history.days')).toHaveLength(4);
  });
});
