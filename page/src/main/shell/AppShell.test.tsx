import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createSettingsStore, type SettingsStore } from '../../stores';
import { installFakeHost } from '../../testing/fakeHost';
import { AppShell } from './AppShell';

// A stand-in for the desktop's colour scheme that the test can switch.
function fakeSystemScheme(dark: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    get matches() {
      return dark;
    },
    media: '(prefers-color-scheme: dark)',
    addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
  };
  vi.spyOn(window, 'matchMedia').mockImplementation(() => query as unknown as MediaQueryList);
  return {
    listeners,
    switchTo(nowDark: boolean) {
      dark = nowDark;
      act(() => listeners.forEach((listener) => listener()));
    },
  };
}

const themeClasses = () => [...document.documentElement.classList].filter((name) => name === 'light' || name === 'dark');

let store: SettingsStore;

beforeEach(() => {
  store = createSettingsStore();
});

afterEach(() => {
  cleanup();
  store.dispose();
  document.documentElement.classList.remove('light', 'dark');
});

function show() {
  return render(
    <AppShell settingsStore={store}>
      <p>Content</p>
    </AppShell>,
  );
}

describe('AppShell', () => {
  it('shows the logo, the two views\' buttons and the content', () => {
    fakeSystemScheme(false);
    show();
    const logo = screen.getByRole('img', { name: 'Calmora Logo' });
    expect(logo.getAttribute('src')).toBe('/Calmora.png');
    expect(screen.getByRole('button', { name: 'Dashboard' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Settings' })).toBeTruthy();
    expect(screen.getByRole('main').textContent).toBe('Content');
  });

  it('fills the button of the view on show and switches views', () => {
    fakeSystemScheme(false);
    show();
    const variants = () =>
      ['Dashboard', 'Settings'].map((name) => (screen.getByRole('button', { name }).classList.contains('button--secondary') ? 'secondary' : 'ghost'));
    expect(variants()).toEqual(['secondary', 'ghost']);

    const listener = vi.fn();
    store.subscribe(listener);
    fireEvent.click(screen.getByRole('button', { name: 'Dashboard' }));
    expect(listener).not.toHaveBeenCalled();

    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    expect(store.currentView).toBe('settings');
    expect(variants()).toEqual(['ghost', 'secondary']);
    expect(screen.getByRole('button', { name: 'Settings' }).getAttribute('aria-current')).toBe('page');

    fireEvent.click(screen.getByRole('button', { name: 'Dashboard' }));
    expect(store.currentView).toBe('dashboard');
  });

  it('applies the system theme when first shown and follows the desktop while it is chosen', () => {
    const system = fakeSystemScheme(true);
    const setTheme = vi.spyOn(store, 'setTheme');
    const view = show();
    expect(setTheme).toHaveBeenCalledTimes(1);
    expect(themeClasses()).toEqual(['dark']);

    system.switchTo(false);
    expect(themeClasses()).toEqual(['light']);

    act(() => store.setTheme('dark'));
    system.switchTo(true);
    system.switchTo(false);
    expect(themeClasses()).toEqual(['dark']);

    act(() => view.unmount());
    expect(system.listeners.size).toBe(0);
  });
});

describe('keys', () => {
  type Press = { key: string; code: string; ctrlKey?: boolean; shiftKey?: boolean };
  const ctrl = (key: string, code: string): Press => ({ key, code, ctrlKey: true });

  function setUp() {
    const host = installFakeHost({
      'scheduler.shutdown': () => null,
      quit_app: () => null,
      'settings.setTheme': () => null,
    });
    const close = vi.spyOn(window, 'close').mockImplementation(() => undefined);
    show();
    const field = document.createElement('input');
    field.type = 'text';
    screen.getByRole('main').appendChild(field);
    return { host, close, field };
  }

  afterEach(() => vi.restoreAllMocks());

  it.each<[string, Press, 'body' | 'field', string[], boolean, 'dashboard' | 'settings']>([
    ['Ctrl+Q quits as the tray does', ctrl('q', 'KeyQ'), 'body', ['scheduler.shutdown', 'quit_app'], false, 'dashboard'],
    ['Ctrl+Q on a layout without Latin letters', ctrl('й', 'KeyQ'), 'body', ['scheduler.shutdown', 'quit_app'], false, 'dashboard'],
    ['Ctrl+W closes the window', ctrl('w', 'KeyW'), 'body', [], true, 'dashboard'],
    ['Ctrl+W closes it from a text field too', ctrl('w', 'KeyW'), 'field', [], true, 'dashboard'],
    ['Ctrl+, opens the settings', ctrl(',', 'Comma'), 'body', [], false, 'settings'],
    ['Ctrl+Q in a text field is the field\'s', ctrl('q', 'KeyQ'), 'field', [], false, 'dashboard'],
    ['Ctrl+, in a text field is the field\'s', ctrl(',', 'Comma'), 'field', [], false, 'dashboard'],
    ['Ctrl+Shift+Q is no shortcut', { ...ctrl('Q', 'KeyQ'), shiftKey: true }, 'body', [], false, 'dashboard'],
    ['Q alone is no shortcut', { key: 'q', code: 'KeyQ' }, 'body', [], false, 'dashboard'],
  ])('%s', async (_why, press, where, calls, closes, view) => {
    const { host, close, field } = setUp();
    const target = where === 'field' ? field : document.body;
    if (where === 'field') field.focus();
    fireEvent.keyDown(target, press);
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    // The shell tells the core its theme when it is shown; the keys' calls are the rest.
    expect(host.calls.map((entry) => entry.op).filter((op) => op !== 'settings.setTheme')).toEqual(calls);
    expect(close).toHaveBeenCalledTimes(closes ? 1 : 0);
    expect(store.currentView).toBe(view);
    host.remove();
  });
});
