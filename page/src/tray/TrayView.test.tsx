import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { dispatchBridgeEvent, presetBreaks, type SchedulerStatus } from '../bridge';
import { createSchedulerStatus, emptySchedulerStatus, type SchedulerStatusMirror } from '../stores';
import { installFakeHost, type FakeHost } from '../testing/fakeHost';
import { TrayView } from './TrayView';

const eyeRest = presetBreaks().find((item) => item.id === 'eye-rest')!;

let host: FakeHost;
let mirror: SchedulerStatusMirror;

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const ops = () => host.calls.map((entry) => entry.op).filter((op) => op !== 'scheduler.status');
const button = (name: string) => screen.getByRole('button', { name });
const statusText = () => screen.getByTestId('tray-status').textContent;

async function open(status: Partial<SchedulerStatus>) {
  host = installFakeHost({
    'scheduler.status': () => ({ ...emptySchedulerStatus, ...status }),
    'scheduler.pause': () => null,
    'scheduler.resume': () => null,
    'scheduler.shutdown': () => null,
    quit_app: () => null,
    'window.showMain': () => null,
    'window.hide': () => null,
  });
  mirror = createSchedulerStatus();
  await mirror.load();
  render(<TrayView schedulerStatus={mirror} />);
  await settle();
}

afterEach(() => {
  cleanup();
  mirror.dispose();
  host.remove();
});

describe('tray panel', () => {
  it('shows the next break with its icon and the minutes to go, and follows the status', async () => {
    await open({ nextBreak: eyeRest, remainingSeconds: 90 });
    expect(screen.getByText('Calmora')).toBeTruthy();
    expect(screen.getByText('Next Break')).toBeTruthy();
    expect(screen.getByText('Eye Rest')).toBeTruthy();
    expect(document.querySelector('.tray-view__next-row svg')).not.toBeNull();
    expect(statusText()).toBe('2 min');

    act(() => dispatchBridgeEvent('scheduler-status', { status: { ...emptySchedulerStatus, nextBreak: eyeRest, remainingSeconds: 59.5 } }));
    expect(statusText()).toBe('1 min');
    // The tray window paints its own colours and takes no theme.
    expect(document.documentElement.classList.contains('dark')).toBe(false);
    expect(document.documentElement.classList.contains('light')).toBe(false);
  });

  it('says when the next break is held or was counted while away', async () => {
    await open({ nextBreak: eyeRest, remainingSeconds: 0, heldFor: 'fullscreen' });
    const note = () => screen.getByTestId('tray-follow-note').textContent;
    expect(note()).toBe('Waiting for your full-screen work to end');
    act(() => dispatchBridgeEvent('scheduler-status', { status: { ...emptySchedulerStatus, nextBreak: eyeRest, remainingSeconds: 900, countedWhileAway: true } }));
    expect(note()).toBe('Counted while you were away');
    act(() => dispatchBridgeEvent('scheduler-status', { status: { ...emptySchedulerStatus, nextBreak: null, countedWhileAway: true } }));
    expect(note()).toBe('');
  });

  it('shows a drop and "Status" when nothing is scheduled', async () => {
    await open({});
    // A drawing, which needs no emoji font.
    expect(screen.getByTestId('tray-drop').tagName.toLowerCase()).toBe('svg');
    expect(document.body.textContent).not.toContain('💧');
    expect(screen.getByText('Status')).toBeTruthy();
    expect(statusText()).toBe('No breaks scheduled');
  });

  it('offers the three pauses while running, and only the resume while paused', async () => {
    await open({ nextBreak: eyeRest, remainingSeconds: 300 });
    const labels = () => screen.getAllByRole('button').map((item) => item.textContent);
    expect(labels()).toEqual(['Pause for 30 minutes', 'Pause for 1 hour', 'Pause for today', 'Settings', 'Quit']);

    act(() => dispatchBridgeEvent('scheduler-status', { status: { ...emptySchedulerStatus, nextBreak: eyeRest, remainingSeconds: 300, isPaused: true } }));
    expect(labels()).toEqual(['Resume Schedule', 'Settings', 'Quit']);
    expect(statusText()).toBe('Paused');
  });
});

describe('tray buttons', () => {
  it.each([
    ['Pause for 30 minutes', 1800],
    ['Pause for 1 hour', 3600],
    ['Pause for today', 43200],
  ])('"%s" pauses for %i seconds, then hides the panel', async (label, seconds) => {
    await open({ nextBreak: eyeRest, remainingSeconds: 300 });
    fireEvent.click(button(label));
    await settle();
    expect(ops()).toEqual(['scheduler.pause', 'window.hide']);
    expect(host.callsOf('scheduler.pause')).toEqual([{ seconds }]);
  });

  it('"Resume Schedule" resumes, then hides the panel', async () => {
    await open({ isPaused: true });
    fireEvent.click(button('Resume Schedule'));
    await settle();
    expect(ops()).toEqual(['scheduler.resume', 'window.hide']);
  });

  it('"Settings" brings the main window forward, then hides the panel, even when that fails', async () => {
    await open({});
    fireEvent.click(button('Settings'));
    await settle();
    expect(ops()).toEqual(['window.showMain', 'window.hide']);

    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const failure = new Error('no main window');
    host.answer('window.showMain', () => {
      throw failure;
    });
    fireEvent.click(button('Settings'));
    await settle();
    expect(error).toHaveBeenCalledWith(failure);
    expect(ops()).toEqual(['window.showMain', 'window.hide', 'window.showMain', 'window.hide']);
  });

  it('"Quit" shuts the scheduler down before it quits', async () => {
    await open({});
    fireEvent.click(button('Quit'));
    await settle();
    expect(ops()).toEqual(['scheduler.shutdown', 'quit_app', 'window.hide']);
  });

  it('stays on show when its action fails', async () => {
    await open({ nextBreak: eyeRest, remainingSeconds: 300 });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    host.answer('scheduler.shutdown', () => {
      throw new Error('refused');
    });
    host.answer('scheduler.pause', () => {
      throw new Error('refused');
    });
    fireEvent.click(button('Quit'));
    fireEvent.click(button('Pause for 1 hour'));
    await settle();
    expect(ops()).toEqual(['scheduler.shutdown', 'scheduler.pause']);
  });
});

describe('hiding on focus loss', () => {
  it('hides the panel when its window loses the focus', async () => {
    await open({});
    act(() => void window.dispatchEvent(new Event('blur')));
    await settle();
    expect(ops()).toEqual(['window.hide']);
  });

  it('asks nothing when the focus goes because the window is being hidden', async () => {
    await open({});
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    act(() => void window.dispatchEvent(new Event('blur')));
    await settle();
    visibility.mockRestore();
    expect(ops()).toEqual([]);
  });

  it('logs a failed hide', async () => {
    await open({});
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const failure = new Error('gone');
    host.answer('window.hide', () => {
      throw failure;
    });
    act(() => void window.dispatchEvent(new Event('blur')));
    await settle();
    expect(error).toHaveBeenCalledWith('Failed to hide tray window', failure);
  });
});

describe('for the keyboard and a screen reader', () => {
  it('is a landmark headed by the product name', async () => {
    await open({});
    expect(screen.getByRole('main')).toBeTruthy();
    expect(screen.getByRole('heading', { level: 1, name: 'Calmora' })).toBeTruthy();
  });

  it('hides on Escape', async () => {
    await open({});
    fireEvent.keyDown(document.body, { key: 'Escape' });
    await settle();
    expect(ops()).toEqual(['window.hide']);
  });

  it.each<[string, string | null, string, string]>([
    ['ArrowDown from no focus goes to the first button', null, 'ArrowDown', 'Pause for 30 minutes'],
    ['ArrowDown goes to the next button', 'Pause for 30 minutes', 'ArrowDown', 'Pause for 1 hour'],
    ['ArrowDown goes round from the last', 'Quit', 'ArrowDown', 'Pause for 30 minutes'],
    ['ArrowUp goes round from the first', 'Pause for 30 minutes', 'ArrowUp', 'Quit'],
    ['ArrowUp goes to the previous button', 'Settings', 'ArrowUp', 'Pause for today'],
    ['Home goes to the first', 'Settings', 'Home', 'Pause for 30 minutes'],
    ['End goes to the last', 'Pause for 1 hour', 'End', 'Quit'],
  ])('%s', async (_case, from, key, to) => {
    await open({});
    if (from !== null) button(from).focus();
    fireEvent.keyDown(document.activeElement ?? document.body, { key });
    expect(document.activeElement).toBe(button(to));
  });
});
