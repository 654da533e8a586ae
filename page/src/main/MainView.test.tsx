import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dispatchBridgeEvent, presetBreaks, type SchedulerStatus } from '../bridge';
import { createSchedulerStatus, createSettingsStore, emptySchedulerStatus } from '../stores';
import { installFakeHost, type FakeHost } from '../testing/fakeHost';
import { MainView } from './MainView';
import { localClockTime, nextBreakCountdown } from './status';

const water = presetBreaks()[0]!;

describe('status texts', () => {
  it.each([
    [0, '00:00'],
    [65.7, '01:05'],
    [3599.9, '59:59'],
    [6000, '100:00'],
    [-3, '00:00'],
  ])('counts %s seconds as %s', (seconds, text) => {
    expect(nextBreakCountdown(seconds)).toBe(text);
  });

  it('writes a local time as a two-digit 24-hour clock', () => {
    expect(localClockTime(new Date(2025, 0, 6, 9, 5).getTime())).toBe('09:05');
    expect(localClockTime(new Date(2025, 0, 6, 17, 30, 59).getTime())).toBe('17:30');
  });
});

describe('MainView', () => {
  let host: FakeHost;

  const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
  const publish = (change: Partial<SchedulerStatus>) =>
    act(() => dispatchBridgeEvent('scheduler-status', { status: { ...emptySchedulerStatus, nextBreak: water, ...change } }));
  const text = (testId: string) => screen.queryByTestId(testId)?.textContent ?? null;
  const toggle = () => screen.getByTestId('pause-toggle');

  async function open(status: Partial<SchedulerStatus>) {
    host.answer('scheduler.status', () => ({ ...emptySchedulerStatus, ...status }));
    render(<MainView settingsStore={createSettingsStore()} />);
    await settle();
  }

  beforeEach(() => {
    host = installFakeHost({ 'scheduler.pause': () => null, 'scheduler.resume': () => null });
  });

  afterEach(() => {
    cleanup();
    host.remove();
  });

  it('shows the next break counting down as the status events arrive', async () => {
    await open({ nextBreak: water, remainingSeconds: 125.4 });
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Calmora');
    expect(text('next-break')).toBe('Water Break');
    expect(text('countdown')).toBe('02:05');
    expect(text('paused')).toBeNull();

    publish({ remainingSeconds: 124.4 });
    expect(text('countdown')).toBe('02:04');
  });

  it('says that nothing is scheduled when there is no next break', async () => {
    await open({ nextBreak: null, remainingSeconds: null });
    expect(text('next-break')).toBe('No breaks scheduled');
    expect(text('countdown')).toBeNull();
  });

  it('pauses without a duration, flips to Resume on the event and resumes', async () => {
    await open({ nextBreak: water, remainingSeconds: 300 });
    expect(toggle().textContent).toBe('Pause All');
    fireEvent.click(toggle());
    await settle();
    // Sent without seconds: an open-ended pause.
    expect(host.callsOf('scheduler.pause')).toEqual([{}]);
    // The button follows the core, not the click.
    expect(toggle().textContent).toBe('Pause All');

    publish({ remainingSeconds: 300, isPaused: true });
    expect(toggle().textContent).toBe('Resume');
    expect(text('paused')).toBe('Paused');
    expect(text('countdown')).toBe('05:00');

    fireEvent.click(toggle());
    await settle();
    expect(host.callsOf('scheduler.resume')).toHaveLength(1);
    expect(host.callsOf('scheduler.pause')).toHaveLength(1);

    publish({ remainingSeconds: 300, isPaused: false });
    expect(toggle().textContent).toBe('Pause All');
    expect(text('paused')).toBeNull();
  });

  it('shows until when a timed pause lasts', async () => {
    const until = new Date(2025, 0, 6, 14, 45).getTime();
    await open({ nextBreak: water, remainingSeconds: 60, isPaused: true, pauseExpiration: until });
    expect(text('paused')).toBe('Paused until 14:45');
    expect(toggle().textContent).toBe('Resume');
  });

  it('keeps the button as it was and logs when the core refuses the pause', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    host.answer('scheduler.pause', () => {
      throw new Error('not now');
    });
    await open({ nextBreak: water, remainingSeconds: 60 });
    fireEvent.click(toggle());
    await settle();
    expect(logged).toHaveBeenCalledWith('Failed to pause the schedule:', expect.objectContaining({ message: 'not now' }));
    expect(toggle().textContent).toBe('Pause All');
  });

  it('uses a mirror it is given without loading the status again, and leaves it running', async () => {
    host.answer('scheduler.status', () => ({ ...emptySchedulerStatus, nextBreak: water, remainingSeconds: 90 }));
    const mirror = createSchedulerStatus();
    await mirror.load();
    const view = render(<MainView settingsStore={createSettingsStore()} schedulerStatus={mirror} />);
    await settle();
    expect(text('countdown')).toBe('01:30');
    expect(host.callsOf('scheduler.status')).toHaveLength(1);

    view.unmount();
    publish({ remainingSeconds: 42 });
    expect(mirror.status.remainingSeconds).toBe(42);
    mirror.dispose();
  });
});
