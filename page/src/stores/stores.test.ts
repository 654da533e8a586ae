import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultSettings, dispatchBridgeEvent, presetBreaks, type GlobalSettings, type OperationName } from '../bridge';
import { installFakeHost, type FakeHost } from '../testing/fakeHost';
import { createBreakStore, type BreakStore } from './breakStore';
import { emptySchedulerStatus, createSchedulerStatus } from './schedulerStatus';
import { createSettingsStore, type Theme } from './settingsStore';

let host: FakeHost | undefined;
const disposers: Array<() => void> = [];

afterEach(() => {
  host?.remove();
  host = undefined;
  disposers.splice(0).forEach((dispose) => dispose());
});

function settingsStore() {
  const store = createSettingsStore();
  disposers.push(store.dispose);
  return store;
}

function breakStore() {
  const store = createBreakStore();
  disposers.push(store.dispose);
  return store;
}

describe('settings mirror', () => {
  it('loads the core\'s record and keeps the defaults when the core cannot answer', async () => {
    const coreSettings: GlobalSettings = { ...defaultSettings(), soundVolume: 20 };
    host = installFakeHost({ 'settings.get': () => coreSettings });
    const store = settingsStore();
    await store.loadSettings();
    expect(store.settings).toEqual(coreSettings);

    host.answer('settings.get', () => {
      throw new Error('gone');
    });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const fresh = settingsStore();
    await fresh.loadSettings();
    expect(fresh.settings).toEqual(defaultSettings());
  });

  it('shows an update at once, forwards it and takes the record the core stored', async () => {
    const stored: GlobalSettings = { ...defaultSettings(), reducedMotion: true, soundVolume: 10 };
    host = installFakeHost({ 'settings.update': () => stored });
    const store = settingsStore();
    const listener = vi.fn();
    store.subscribe(listener);

    const update = store.updateSettings({ reducedMotion: true });
    expect(store.settings.reducedMotion).toBe(true);
    expect(listener.mock.calls[0]![1].settings.reducedMotion).toBe(false);
    await update;

    expect(host.callsOf('settings.update')).toEqual([{ partial: { reducedMotion: true } }]);
    expect(store.settings).toEqual(stored);
  });

  it('undoes an update the core refuses, unless the core has sent a newer record', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let refuse: (error: Error) => void = () => undefined;
    host = installFakeHost({
      'settings.update': () =>
        new Promise((_resolve, reject) => {
          refuse = reject;
        }),
    });
    const store = settingsStore();
    const update = store.updateSettings({ soundVolume: 90 });
    expect(store.settings.soundVolume).toBe(90);
    refuse(new Error('refused'));
    await expect(update).resolves.toBe(false);
    expect(store.settings).toEqual(defaultSettings());

    const newer: GlobalSettings = { ...defaultSettings(), soundVolume: 30 };
    const second = store.updateSettings({ soundVolume: 90 });
    dispatchBridgeEvent('settings-changed', { settings: newer });
    refuse(new Error('refused'));
    await expect(second).resolves.toBe(false);
    expect(store.settings).toEqual(newer);
  });

  it('follows the core\'s settings-changed event until disposed', () => {
    const store = createSettingsStore();
    const changed: GlobalSettings = { ...defaultSettings(), defaultSkipLockDuration: 5 };
    dispatchBridgeEvent('settings-changed', { settings: changed });
    expect(store.settings.defaultSkipLockDuration).toBe(5);

    store.dispose();
    dispatchBridgeEvent('settings-changed', { settings: defaultSettings() });
    expect(store.settings.defaultSkipLockDuration).toBe(5);
  });

  it.each<[Theme, boolean, string]>([
    ['system', true, 'dark'],
    ['system', false, 'light'],
    ['light', true, 'light'],
    ['dark', false, 'dark'],
  ])('theme %s with a dark system preference %s puts the class %s on the root', (theme, systemDark, className) => {
    vi.spyOn(window, 'matchMedia').mockImplementation(
      (query) => ({ matches: systemDark && query === '(prefers-color-scheme: dark)', media: query }) as MediaQueryList,
    );
    const root = document.documentElement;
    root.classList.add('light', 'dark');
    const store = settingsStore();
    store.setTheme(theme);
    expect(store.theme).toBe(theme);
    expect([...root.classList].filter((name) => name === 'light' || name === 'dark')).toEqual([className]);
    root.classList.remove('light', 'dark');
  });

  it('tells the core the theme as chosen, for break windows that follow it, and stores nothing', async () => {
    host = installFakeHost({ 'settings.setTheme': () => null });
    const store = settingsStore();
    store.setTheme('dark');
    store.setTheme('system');
    await Promise.resolve();
    expect(host.callsOf('settings.setTheme')).toEqual([{ theme: 'dark' }, { theme: 'system' }]);
    expect(host.callsOf('settings.update')).toEqual([]);
    document.documentElement.classList.remove('light', 'dark');
  });

  it('starts on the dashboard with the system theme and switches views in memory', () => {
    host = installFakeHost();
    const store = settingsStore();
    expect([store.currentView, store.theme]).toEqual(['dashboard', 'system']);
    store.setCurrentView('settings');
    expect(store.currentView).toBe('settings');
    expect(host.calls).toEqual([]);
  });
});

describe('break mirror', () => {
  it('is loading until the core answers, and stops loading when it fails', async () => {
    host = installFakeHost({ 'breaks.list': () => presetBreaks() });
    const store = breakStore();
    expect([store.isLoading, store.breaks]).toEqual([true, []]);
    await store.loadBreaks();
    expect(store.isLoading).toBe(false);
    expect(store.breaks).toEqual(presetBreaks());

    host.answer('breaks.list', () => {
      throw new Error('gone');
    });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const failing = breakStore();
    await failing.loadBreaks();
    expect([failing.isLoading, failing.breaks]).toEqual([false, []]);
  });

  const mine = { ...presetBreaks()[0]!, id: 'mine' };
  it.each<[string, (store: BreakStore) => Promise<boolean>, OperationName, unknown]>([
    ['addBreak', (store) => store.addBreak(mine), 'breaks.add', { definition: mine }],
    ['updateBreak', (store) => store.updateBreak('eye-rest', { name: 'Eyes' }), 'breaks.update', { id: 'eye-rest', partial: { name: 'Eyes' } }],
    ['deleteBreak', (store) => store.deleteBreak('eye-rest'), 'breaks.delete', { id: 'eye-rest' }],
    ['toggleBreak', (store) => store.toggleBreak('eye-rest'), 'breaks.toggle', { id: 'eye-rest' }],
  ])('%s forwards to the core and takes the list it answers', async (_method, run, op, args) => {
    const answer = [presetBreaks()[3]!];
    host = installFakeHost({ 'breaks.list': () => presetBreaks(), [op]: () => answer });
    const store = breakStore();
    await store.loadBreaks();
    await run(store);
    expect(host.callsOf(op)).toEqual([args]);
    expect(store.breaks).toEqual(answer);
  });

  it.each<[string, (store: BreakStore) => Promise<boolean>, OperationName]>([
    ['addBreak', (store) => store.addBreak(mine), 'breaks.add'],
    ['updateBreak', (store) => store.updateBreak('eye-rest', { name: 'Eyes' }), 'breaks.update'],
    ['deleteBreak', (store) => store.deleteBreak('eye-rest'), 'breaks.delete'],
    ['toggleBreak', (store) => store.toggleBreak('eye-rest'), 'breaks.toggle'],
  ])('%s refused by the core puts the list back as it was', async (_method, run, op) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    host = installFakeHost({
      'breaks.list': () => presetBreaks(),
      [op]: () => {
        throw new Error('refused');
      },
    });
    const store = breakStore();
    await store.loadBreaks();
    await expect(run(store)).resolves.toBe(false);
    expect(store.breaks).toEqual(presetBreaks());
  });

  it('keeps a newer list from the core over the one before a refused change', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let refuse: (error: Error) => void = () => undefined;
    host = installFakeHost({
      'breaks.toggle': () =>
        new Promise((_resolve, reject) => {
          refuse = reject;
        }),
    });
    const store = breakStore();
    dispatchBridgeEvent('breaks-changed', { breaks: presetBreaks() });
    const toggle = store.toggleBreak('eye-rest');
    const newer = presetBreaks().slice(1);
    dispatchBridgeEvent('breaks-changed', { breaks: newer });
    refuse(new Error('refused'));
    await expect(toggle).resolves.toBe(false);
    expect(store.breaks).toEqual(newer);
  });

  it('shows a change at once, before the core answers, keeping the order', () => {
    host = installFakeHost({ 'breaks.toggle': () => new Promise(() => undefined) });
    const store = breakStore();
    dispatchBridgeEvent('breaks-changed', { breaks: presetBreaks() });
    const listener = vi.fn();
    store.subscribe(listener);
    void store.toggleBreak('walking-break');
    expect(store.breaks.map((item) => item.enabled)).toEqual([true, true, false, true]);
    expect(listener.mock.calls[0]![1].breaks).toEqual(presetBreaks());
  });
});

describe('scheduler status mirror', () => {
  it('loads the status and follows the core\'s event', async () => {
    const next = presetBreaks()[1]!;
    host = installFakeHost({ 'scheduler.status': () => ({ ...emptySchedulerStatus, nextBreak: next, remainingSeconds: 30 }) });
    const mirror = createSchedulerStatus();
    disposers.push(mirror.dispose);
    expect(mirror.status).toEqual(emptySchedulerStatus);
    await mirror.load();
    expect(mirror.status.nextBreak?.id).toBe('eye-rest');

    dispatchBridgeEvent('scheduler-status', { status: { ...emptySchedulerStatus, isPaused: true } });
    expect(mirror.status).toMatchObject({ isPaused: true, nextBreak: null });
  });

  it.each<[string, (mirror: ReturnType<typeof createSchedulerStatus>) => Promise<void>, OperationName, unknown]>([
    ['an open-ended pause', (mirror) => mirror.pauseScheduler(), 'scheduler.pause', {}],
    ['a timed pause', (mirror) => mirror.pauseScheduler(1800), 'scheduler.pause', { seconds: 1800 }],
    ['a resume', (mirror) => mirror.resumeScheduler(), 'scheduler.resume', {}],
  ])('forwards %s and leaves the status to the core\'s event', async (_case, run, op, args) => {
    host = installFakeHost({ [op]: () => null });
    const mirror = createSchedulerStatus();
    disposers.push(mirror.dispose);
    await run(mirror);
    expect(host.callsOf(op)).toEqual([args]);
    expect(mirror.status).toEqual(emptySchedulerStatus);
  });

  it('logs a refused pause and keeps the status', async () => {
    host = installFakeHost({
      'scheduler.pause': () => {
        throw new Error('not now');
      },
    });
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const mirror = createSchedulerStatus();
    disposers.push(mirror.dispose);
    await mirror.pauseScheduler();
    expect(logged).toHaveBeenCalledWith('Failed to pause the schedule:', expect.objectContaining({ message: 'not now' }));
    expect(mirror.status.isPaused).toBe(false);
  });
});
