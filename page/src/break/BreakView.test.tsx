import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { presetBreaks, type BreakDefinition } from '../bridge';
import { installFakeHost } from '../testing/fakeHost';
import { BreakView, closeBreakWindow } from './BreakView';

const start = Date.UTC(2025, 0, 6, 10, 0, 0);

// The water break: 120 s long, 60 s lock.
const water = presetBreaks()[0]!;

function withLock(skipAfterSeconds: number | undefined): BreakDefinition {
  const record = { ...water };
  if (skipAfterSeconds === undefined) delete record.skipAfterSeconds;
  else record.skipAfterSeconds = skipAfterSeconds;
  return record;
}

function breakSearch(id: string, durationSeconds: number, startTime = start): string {
  return `?window=break&id=${id}&endTime=${startTime + durationSeconds * 1000}&startTime=${startTime}`;
}

interface Open {
  breaks?: BreakDefinition[];
  search?: string;
  defaultSkipLockDuration?: number;
  reducedMotion?: boolean;
}

function openView({ breaks = [water], search = breakSearch(water.id, 120), defaultSkipLockDuration = 60, reducedMotion = false }: Open = {}) {
  const onClose = vi.fn();
  const view = render(
    <BreakView
      breaks={breaks}
      search={search}
      defaultSkipLockDuration={defaultSkipLockDuration}
      reducedMotion={reducedMotion}
      onClose={onClose}
    />,
  );
  return { onClose, view };
}

// Moves the wall clock and lets the view's timer run.
function advance(milliseconds: number) {
  act(() => {
    vi.advanceTimersByTime(milliseconds);
  });
}

const countdownText = () => document.querySelector('.break-view__countdown')?.textContent;
const progressWidth = () => (screen.getByTestId('break-progress') as HTMLElement).style.width;
const skipButton = () => screen.queryByRole('button', { name: 'Skip Break' });
const skipText = () => document.querySelector('.break-view__skip-text')?.textContent;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(start);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('counting a break down', () => {
  it('shows nothing before the first tick, then 02:00, an empty bar and the skip text', () => {
    openView();
    expect(countdownText()).toBeUndefined();
    expect(screen.queryByText(water.name)).toBeNull();

    advance(100);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Water Break');
    expect(screen.getByText(water.description)).toBeTruthy();
    expect(countdownText()).toBe('02:00');
    expect(progressWidth()).toBe('0%');
    expect(skipText()).toBe('Skip in 60s');
    expect(skipButton()).toBeNull();
  });

  it('replaces the skip text by the button when the lock runs out and closes itself at the end', () => {
    const { onClose } = openView();
    advance(59_900);
    expect(skipText()).toBe('Skip in 1s');
    advance(100);
    expect(skipButton()).not.toBeNull();
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('50');
    // The fill glides there over the next second.
    advance(1_000);
    expect(progressWidth()).toBe('50%');

    advance(58_000);
    expect(countdownText()).toBe('00:01');
    expect(onClose).not.toHaveBeenCalled();

    advance(1_000);
    expect(onClose).toHaveBeenCalledTimes(1);
    // The timer stopped: no second close however long the window lingers.
    advance(5_000);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('closes through the button', () => {
    const { onClose } = openView({ breaks: [withLock(0)] });
    advance(100);
    fireEvent.click(skipButton()!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('resumes where the break stands when opened again 90 s in', () => {
    vi.setSystemTime(start + 90_000);
    openView();
    advance(100);
    expect(countdownText()).toBe('00:30');
    expect(progressWidth()).toBe('75%');
    expect(skipButton()).not.toBeNull();
  });

  it('shows three digits of minutes for a 100-minute break', () => {
    openView({ breaks: [{ ...water, durationSeconds: 6000 }], search: breakSearch(water.id, 6000) });
    advance(100);
    expect(countdownText()).toBe('100:00');
  });

  it('keeps the bar at 0 % while the clock stands before the start', () => {
    vi.setSystemTime(start - 30_000);
    openView();
    advance(100);
    expect(countdownText()).toBe('02:30');
    expect(progressWidth()).toBe('0%');
  });
});

describe('skip lock', () => {
  it.each([
    ['the record has a 60 s lock', withLock(60), 30, 'Skip in 60s'],
    ['the record has a 120 s lock above a 60 s default', withLock(120), 60, 'Skip in 120s'],
    ['the record has no lock', withLock(undefined), 45, 'Skip in 45s'],
    ['no break has the id', undefined, 20, 'Skip in 20s'],
  ])('%s', (_case, record, defaultSkipLockDuration, text) => {
    openView({ breaks: record ? [record] : [], defaultSkipLockDuration });
    advance(100);
    expect(skipText()).toBe(text);
  });

  it('offers the button from the first tick with a lock of 0', () => {
    openView({ breaks: [withLock(0)] });
    advance(100);
    expect(skipButton()).not.toBeNull();
    expect(skipText()).toBeUndefined();
  });

  it('never offers the button when the lock lasts as long as the break', () => {
    const { onClose } = openView({ breaks: [withLock(120)] });
    for (let elapsed = 0; elapsed < 120_000; elapsed += 1_000) {
      advance(1_000);
      if (onClose.mock.calls.length > 0) break;
      expect(skipButton()).toBeNull();
    }
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('keys', () => {
  it('Escape and Enter do nothing before the lock runs out and close after it; other keys never', () => {
    const { onClose } = openView({ breaks: [withLock(120)], search: breakSearch(water.id, 300) });
    advance(100);
    fireEvent.keyDown(document.body, { key: 'Escape' });
    fireEvent.keyDown(document.body, { key: 'Enter' });
    advance(119_800);
    fireEvent.keyDown(document.body, { key: 'Enter' });
    expect(onClose).not.toHaveBeenCalled();

    advance(100);
    fireEvent.keyDown(document.body, { key: ' ' });
    fireEvent.keyDown(document.body, { key: 'q' });
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(document.body, { key: 'Enter' });
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

describe('what the view shows', () => {
  it('falls back to the general texts and the cup for an unknown id', () => {
    openView({ search: breakSearch('deleted-break', 120) });
    advance(100);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Break Time');
    expect(screen.getByText('Time to take a step back and relax.')).toBeTruthy();
    expect(screen.getByTestId('break-badge').querySelector('svg')?.getAttribute('class')).toContain('lucide-coffee');
  });

  it.each([
    ['Footprints', 'lucide-footprints'],
    ['Bath', 'lucide-bath'],
    ['Rocket', 'lucide-coffee'],
  ])('draws the icon %s as %s', (icon, iconClass) => {
    openView({ breaks: [{ ...water, icon }] });
    advance(100);
    expect(screen.getByTestId('break-badge').querySelector('svg')?.getAttribute('class')).toContain(iconClass);
  });

  it.each([
    ['no end time', `?window=break&id=${water.id}&startTime=${start}`],
    ['an empty start time', `?window=break&id=${water.id}&endTime=${start + 120_000}&startTime=`],
    ['no times at all', `?window=break&id=${water.id}`],
  ])('stays empty and never closes by itself with %s', (_case, search) => {
    const { onClose, view } = openView({ search });
    advance(200_000);
    expect(view.container.textContent).toBe('');
    expect(onClose).not.toHaveBeenCalled();
  });

  it('lets Escape close at once when the start time is missing', () => {
    const { onClose } = openView({ search: `?window=break&id=${water.id}&endTime=${start + 120_000}` });
    fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  // The badge's opacity and the fill's width, in percent, every 50 ms over two seconds.
  function sampleMotion(): Array<[string, number]> {
    const badge = screen.getByTestId('break-badge') as HTMLElement;
    const seen: Array<[string, number]> = [];
    for (let elapsed = 0; elapsed < 2_000; elapsed += 50) {
      advance(50);
      seen.push([badge.style.opacity, Number.parseFloat(progressWidth())]);
    }
    return seen;
  }

  it('pulses the badge and moves the fill a device pixel at a time', () => {
    const width = vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(448);
    openView();
    // The first tick, and the render that draws the badge and the bar.
    advance(0);
    advance(1_000);
    const seen = sampleMotion();
    const opacities = new Set(seen.map(([opacity]) => opacity));
    expect(opacities.size).toBe(9);
    expect(opacities.has('0.5')).toBe(true);
    // 448 pixels over 120 seconds: four steps of a quarter second's share a second.
    const widths = [...new Set(seen.map(([, percent]) => percent))];
    expect(widths).toHaveLength(9);
    widths.forEach((percent, index) => expect(percent).toBeCloseTo((index / 4 / 120) * 100, 9));
    width.mockRestore();
  });

  it('holds the badge still and moves the fill once a second with reduced motion', () => {
    const { view } = openView({ reducedMotion: true });
    advance(1_000);
    expect(view.container.querySelector('.break-view')?.classList.contains('break-view--still')).toBe(true);
    const seen = sampleMotion();
    expect(new Set(seen.map(([opacity]) => opacity))).toEqual(new Set(['']));
    expect([...new Set(seen.map(([, percent]) => percent))].map((percent) => percent.toFixed(4))).toEqual(
      [1, 2, 3].map((second) => ((second / 120) * 100).toFixed(4)),
    );
  });

  it('comes back to full opacity when reduced motion is switched on', () => {
    const { onClose, view } = openView();
    advance(1_000);
    expect((screen.getByTestId('break-badge') as HTMLElement).style.opacity).not.toBe('1');
    view.rerender(<BreakView breaks={[water]} search={breakSearch(water.id, 120)} defaultSkipLockDuration={60} reducedMotion onClose={onClose} />);
    advance(2_000);
    expect((screen.getByTestId('break-badge') as HTMLElement).style.opacity).toBe('');
  });

  it('always uses the light palette', () => {
    const { view } = openView();
    advance(100);
    expect(view.container.querySelector('.break-view')?.classList.contains('light')).toBe(true);
  });
});

describe('set-up again', () => {
  it('picks up a changed list and a changed default lock without restarting the countdown', () => {
    const search = breakSearch(water.id, 120);
    const { onClose, view } = openView({ breaks: [], search, defaultSkipLockDuration: 60 });
    advance(10_000);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Break Time');
    expect(skipText()).toBe('Skip in 50s');

    const renamed = { ...withLock(undefined), name: 'Hydrate' };
    view.rerender(<BreakView breaks={[renamed]} search={search} defaultSkipLockDuration={20} reducedMotion={false} onClose={onClose} />);
    advance(100);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Hydrate');
    expect(countdownText()).toBe('01:50');
    expect(skipText()).toBe('Skip in 10s');
  });
});

describe('closing the window', () => {
  it('asks the host to close this window and ignores a failure', async () => {
    const host = installFakeHost({
      'window.close': () => {
        throw new Error('no such window');
      },
    });
    try {
      closeBreakWindow();
      await vi.waitFor(() => expect(host.calls.map((entry) => entry.op)).toEqual(['window.close']));
    } finally {
      host.remove();
    }
  });

  it('closes the browser window outside the host', () => {
    const close = vi.spyOn(window, 'close').mockImplementation(() => undefined);
    closeBreakWindow();
    expect(close).toHaveBeenCalledTimes(1);
  });
});

describe('for a screen reader', () => {
  const announced = () => document.querySelector('[data-testid="announcer"]')?.textContent ?? '';
  afterEach(() => document.querySelector('[data-testid="announcer"]')?.remove());

  it('is a timer with a progress bar that tells its value', () => {
    openView();
    advance(30_000);
    expect(screen.getByRole('timer', { name: 'Time left' }).textContent).toBe('01:30');
    const bar = screen.getByRole('progressbar', { name: 'Break progress' });
    expect([bar.getAttribute('aria-valuemin'), bar.getAttribute('aria-valuemax'), bar.getAttribute('aria-valuenow')]).toEqual(['0', '100', '25']);
  });

  it('says once that the break can be skipped, when the lock runs out', () => {
    openView();
    advance(59_900);
    expect(announced()).toBe('');
    advance(100);
    advance(200);
    expect(announced()).toBe('You can skip the break now.');
  });

  it('says nothing of a skip that was possible from the start', () => {
    vi.setSystemTime(start + 90_000);
    openView();
    advance(500);
    expect(skipButton()).not.toBeNull();
    expect(announced()).toBe('');
  });
});
