import { act, cleanup, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppRoot, decideRole } from './AppRoot';
import { defaultSettings, presetBreaks } from './bridge';
import { emptySchedulerStatus } from './stores';
import { installFakeHost, type FakeHost } from './testing/fakeHost';

describe('decideRole', () => {
  it.each([
    ['?window=tray', 'tray'],
    ['?window=break&id=eye-rest', 'main'],
    ['', 'main'],
    ['?window=', 'main'],
    ['?window=main', 'main'],
    ['?window=Tray', 'main'],
    ['?window=BREAK', 'main'],
    ['?window=tray%20', 'main'],
  ])('%j plays the %s role', (search, role) => {
    expect(decideRole(search)).toBe(role);
  });
});

describe('AppRoot', () => {
  let host: FakeHost;

  beforeEach(() => {
    host = installFakeHost({
      'settings.get': () => defaultSettings(),
      'breaks.list': () => presetBreaks(),
      'scheduler.status': () => ({ ...emptySchedulerStatus, nextBreak: presetBreaks()[1] }),
    });
  });

  afterEach(() => {
    cleanup();
    host.remove();
    document.documentElement.style.background = '';
    document.body.style.background = '';
    document.documentElement.classList.remove('light', 'dark');
    vi.useRealTimers();
  });

  const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

  it('shows nothing and decides no role until both loads have completed', async () => {
    let finishBreaks: (value: unknown) => void = () => undefined;
    host.answer('breaks.list', () => new Promise((resolve) => (finishBreaks = resolve)));
    const { container } = render(<AppRoot search="?window=tray" />);
    await settle();
    expect(container.textContent).toBe('');
    expect(document.body.style.background).toBe('');

    finishBreaks(presetBreaks());
    await settle();
    expect(container.textContent).toContain('Calmora');
    expect(host.calls.slice(0, 2).map((entry) => entry.op).sort()).toEqual(['breaks.list', 'settings.get']);
  });

  it('shows the tray panel with the next break on a transparent page', async () => {
    render(<AppRoot search="?window=tray" />);
    await settle();
    expect(screen.getByText('Calmora')).toBeTruthy();
    expect(screen.getByText('Eye Rest')).toBeTruthy();
    expect(document.documentElement.style.background).toBe('transparent');
    expect(document.body.style.background).toBe('transparent');
  });

  it.each(['', '?window=Tray'])('shows the dashboard in the shell in the main role for %j, and the settings on request', async (search) => {
    render(<AppRoot search={search} />);
    await settle();
    expect(screen.getByRole('img', { name: 'Calmora Logo' })).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Break Schedule' })).toBeTruthy();
    expect(screen.getByRole('article', { name: 'Eye Rest' })).toBeTruthy();
    expect(document.body.style.background).toBe('');

    act(() => screen.getByRole('button', { name: 'Settings' }).click());
    expect(screen.queryByRole('heading', { name: 'Break Schedule' })).toBeNull();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Settings');
  });

  it('puts a theme class on the root in the main role only', async () => {
    render(<AppRoot search="?window=tray" />);
    await settle();
    expect(document.documentElement.classList.contains('light') || document.documentElement.classList.contains('dark')).toBe(false);
    cleanup();
    render(<AppRoot search="" />);
    await settle();
    expect(document.documentElement.classList.contains('light') || document.documentElement.classList.contains('dark')).toBe(true);
  });

  it('removes its event listeners when taken down', async () => {
    const added = vi.spyOn(window, 'addEventListener');
    const removed = vi.spyOn(window, 'removeEventListener');
    const view = render(<AppRoot search="?window=tray" />);
    await settle();
    // Effect clean-ups run after paint; act flushes them.
    act(() => view.unmount());
    const listeners = (spy: typeof added) => spy.mock.calls.map(([type, listener]) => [type, listener]);
    expect(listeners(added).length).toBeGreaterThan(0);
    expect(listeners(removed)).toEqual(expect.arrayContaining(listeners(added)));
  });
});
