// Stands in for the core when the page runs in a plain browser (`npm run dev`): the same
// operations and events, answered from the defaults the core compiles in and kept in
// localStorage under the keys the core's store uses. Nothing is scheduled here.
import { emptyHistory, localToday } from '../history/days';
import { emptySchedulerStatus } from '../stores/emptySchedulerStatus';
import { defaultSettings, presetBreaks } from './defaults';
import { dispatchBridgeEvent } from './events';
import type {
  ArgsOf,
  Bridge,
  BreakDefinition,
  GlobalSettings,
  OperationName,
  ResultOf,
  SchedulerStatus,
} from './types';

export const settingsKey = 'calmora_global_settings_v1';
export const breaksKey = 'calmora_breaks_v1';
const storePath = 'calmora_store.json';
const storeResourceId = 1;

function readJson(key: string): unknown {
  try {
    const text = localStorage.getItem(key);
    return text === null ? undefined : JSON.parse(text);
  } catch (error) {
    console.warn(`Could not read ${key}:`, error);
    return undefined;
  }
}

function writeJson(key: string, value: unknown): void {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch (error) {
    console.warn(`Could not write ${key}:`, error);
  }
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function windowLabel(): string {
  const role = new URLSearchParams(window.location.search).get('window');
  if (role === 'tray') return 'tray';
  return 'main';
}

type Handlers = { [Op in OperationName]: (args: ArgsOf<Op>) => ResultOf<Op> };

export function createFakeBridge(): Bridge {
  // A copy, since pausing and resuming change it in place.
  const status: SchedulerStatus = { ...emptySchedulerStatus };

  function loadSettings(): GlobalSettings {
    const stored = readJson(settingsKey);
    // A shallow overlay, as the core does: a stored workingHours replaces the default whole.
    return isRecord(stored) ? ({ ...defaultSettings(), ...stored } as GlobalSettings) : defaultSettings();
  }

  function loadBreaks(): BreakDefinition[] {
    const stored = readJson(breaksKey);
    if (Array.isArray(stored) && stored.length > 0) return stored as BreakDefinition[];
    const presets = presetBreaks();
    writeJson(breaksKey, presets);
    return presets;
  }

  function changeBreaks(change: (breaks: BreakDefinition[]) => BreakDefinition[]): BreakDefinition[] {
    const breaks = change(loadBreaks());
    writeJson(breaksKey, breaks);
    dispatchBridgeEvent('breaks-changed', { breaks });
    return breaks;
  }

  function changeStatus(change: Partial<SchedulerStatus>): void {
    Object.assign(status, change);
    dispatchBridgeEvent('scheduler-status', { status: { ...status } });
  }

  let launchAtLogin = false;

  const handlers: Handlers = {
    quit_app: () => {
      window.close();
      return null;
    },
    greet: ({ name }) => `Hello, ${name}! You've been greeted from the browser!`,
    get_system_idle_time: () => 0,

    'window.show': () => null,
    'window.hide': () => null,
    'window.close': () => {
      window.close();
      return null;
    },
    'window.setFocus': () => {
      window.focus();
      return null;
    },
    'window.setPosition': () => null,
    'window.isVisible': () => document.visibilityState === 'visible',
    'window.current': () => ({ label: windowLabel() }),
    'window.showMain': () => null,

    'store.load': () => storeResourceId,
    'store.get': ({ key }) => {
      const value = readJson(key);
      return value === undefined ? [null, false] : [value, true];
    },
    'store.set': ({ key, value }) => {
      writeJson(key, value);
      dispatchBridgeEvent('store://change', { path: storePath, resourceId: storeResourceId, key, value, exists: true });
      return null;
    },
    'store.save': () => null,

    'settings.get': () => loadSettings(),
    'settings.update': ({ partial }) => {
      const settings = { ...loadSettings(), ...partial };
      writeJson(settingsKey, settings);
      dispatchBridgeEvent('settings-changed', { settings });
      return settings;
    },

    // No break window comes in a browser to follow the theme.
    'settings.setTheme': () => null,

    'breaks.list': () => loadBreaks(),
    'breaks.add': ({ definition }) => changeBreaks((breaks) => [...breaks, definition]),
    'breaks.update': ({ id, partial }) =>
      changeBreaks((breaks) => breaks.map((item) => (item.id === id ? { ...item, ...partial } : item))),
    'breaks.delete': ({ id }) => changeBreaks((breaks) => breaks.filter((item) => item.id !== id)),
    'breaks.toggle': ({ id }) =>
      changeBreaks((breaks) => breaks.map((item) => (item.id === id ? { ...item, enabled: !item.enabled } : item))),

    'scheduler.status': () => ({ ...status }),
    'scheduler.pause': (args) => {
      const seconds = args?.seconds;
      changeStatus({ isPaused: true, pauseExpiration: seconds === undefined ? null : Date.now() + seconds * 1000 });
      return { ...status };
    },
    'scheduler.resume': () => {
      changeStatus({ isPaused: false, pauseExpiration: null });
      return { ...status };
    },
    // No break is ever on screen here, so there is none to postpone.
    'scheduler.postpone': () => {
      throw new Error('no break on screen to postpone');
    },
    'scheduler.shutdown': () => null,

    'sound.preview': () => null,
    'displays.list': () => [
      {
        name: 'Browser',
        x: 0,
        y: 0,
        width: window.screen.width,
        height: window.screen.height,
        scaleFactor: window.devicePixelRatio,
        primary: true,
      },
    ],
    'opener.openUrl': ({ url }) => {
      window.open(url, '_blank');
      return null;
    },
    // A browser has no login to launch at: the choice lasts as long as the page.
    'autostart.isEnabled': () => launchAtLogin,
    'autostart.enable': () => {
      launchAtLogin = true;
      return null;
    },
    'autostart.disable': () => {
      launchAtLogin = false;
      return null;
    },
    // Without the core no break comes due, so there is no history.
    'history.days': (args) => emptyHistory(localToday(), args?.from, args?.to),
    'history.export': () => ({ saved: false }),
    // The browser's own zones, without offsets to tell: the settings view then reads them itself.
    'timezones.list': () => [],
    // A browser has no desktop reminders to tell of.
    'wellbeing.status': () => ({ breakRemindersEnabled: false }),
    'wellbeing.openSettings': () => null,
  };

  return {
    call(op, args) {
      const handler = handlers[op] as ((args: unknown) => unknown) | undefined;
      if (handler === undefined) return Promise.reject(new Error(`Unknown operation: ${op}`));
      try {
        return Promise.resolve(handler(args ?? {}) as never);
      } catch (error) {
        return Promise.reject(error instanceof Error ? error : new Error(String(error)));
      }
    },
  };
}
