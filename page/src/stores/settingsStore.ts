// The page's mirror of the core's settings: it loads them through the bridge, forwards changes
// to the core and follows the core's "settings-changed" event, so every window shows the record
// the core holds. Theme and current view are this window's own state and are never persisted.
import { call, isInHost, onEvent, type GlobalSettings } from '../bridge';
import { defaultSettings } from '../bridge/defaults';
import { createObservable, type Subscribable } from './observable';
import { changeOptimistically } from './optimistic';

export type Theme = 'system' | 'light' | 'dark';
export type MainView = 'dashboard' | 'settings';

export interface SettingsState {
  settings: GlobalSettings;
  theme: Theme;
  currentView: MainView;
}

export interface SettingsStore extends Subscribable<SettingsState> {
  readonly settings: GlobalSettings;
  readonly theme: Theme;
  readonly currentView: MainView;
  loadSettings(): Promise<void>;
  // Resolves to whether the core took the change; a refused one is undone here.
  updateSettings(partial: Partial<GlobalSettings>): Promise<boolean>;
  setTheme(theme: Theme): void;
  setCurrentView(view: MainView): void;
  // Stops following the core's events.
  dispose(): void;
}

export function resolveTheme(theme: Theme): 'light' | 'dark' {
  if (theme !== 'system') return theme;
  return window.matchMedia?.('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
}

export function createSettingsStore(): SettingsStore {
  const state = createObservable<SettingsState>({
    settings: defaultSettings(),
    theme: 'system',
    currentView: 'dashboard',
  });

  const stopListening = onEvent('settings-changed', ({ settings }) => state.merge({ settings }));

  return {
    get settings() {
      return state.get().settings;
    },
    get theme() {
      return state.get().theme;
    },
    get currentView() {
      return state.get().currentView;
    },
    getState: state.get,
    subscribe: state.subscribe,

    async loadSettings() {
      try {
        state.merge({ settings: await call('settings.get') });
      } catch (error) {
        // The defaults stay: a window always gets a usable record.
        console.error('Failed to load settings:', error);
      }
    },

    updateSettings(partial) {
      // The core's answer (and its event) then carries the record it stored.
      const settingsField = {
        get: () => state.get().settings,
        set: (settings: GlobalSettings) => state.merge({ settings }),
      };
      return changeOptimistically(
        settingsField,
        { ...settingsField.get(), ...partial },
        () => call('settings.update', { partial }),
        'Failed to update settings:',
      );
    },

    setTheme(theme) {
      state.merge({ theme });
      const root = document.documentElement;
      root.classList.remove('light', 'dark');
      root.classList.add(resolveTheme(theme));
      // Break windows that follow the theme take it from the core. A refusal changes nothing here:
      // they then keep the theme the core last heard of.
      if (isInHost()) {
        call('settings.setTheme', { theme }).catch((error: unknown) => console.warn('Failed to pass on the theme:', error));
      }
    },

    setCurrentView(view) {
      state.merge({ currentView: view });
    },

    dispose: stopListening,
  };
}
