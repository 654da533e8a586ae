import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createSettingsStore, type SettingsStore } from '../../stores';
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
