import { useEffect } from 'preact/hooks';
import { quitApplication } from '../../bridge';
import type { SettingsStore } from '../../stores';

export type Shortcut = 'quit' | 'close' | 'settings';

// Ctrl with one key, as desktop applications have them. A layout whose letters are not Latin
// still reaches them through the key's place on the keyboard.
const shortcutKeys: ReadonlyArray<{ shortcut: Shortcut; key: string; code: string }> = [
  { shortcut: 'quit', key: 'q', code: 'KeyQ' },
  { shortcut: 'close', key: 'w', code: 'KeyW' },
  { shortcut: 'settings', key: ',', code: 'Comma' },
];

// Where typing goes: a key there belongs to the text, not to the window.
function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || target instanceof HTMLTextAreaElement) return true;
  if (!(target instanceof HTMLInputElement)) return false;
  return !['button', 'checkbox', 'radio', 'range', 'color', 'file', 'submit', 'reset', 'image'].includes(target.type);
}

export function shortcutOf(event: KeyboardEvent): Shortcut | null {
  if (!event.ctrlKey || event.altKey || event.metaKey || event.shiftKey || event.repeat) return null;
  const key = event.key.toLowerCase();
  const latin = /^[\x20-\x7e]$/.test(key);
  const found = shortcutKeys.find((entry) => (latin ? entry.key === key : entry.code === event.code));
  if (found === undefined) return null;
  // Closing the window takes nothing typed away; quitting and switching views stay out of a
  // text field, where input methods and layouts put their own Ctrl keys.
  if (found.shortcut !== 'close' && isTextField(event.target)) return null;
  return found.shortcut;
}

// The main window's keys: Ctrl+Q quits as the tray's "Quit" does, Ctrl+W closes the window as
// its frame's close button does (the core's close rule: hidden while the tray icon is on,
// otherwise the application quits), Ctrl+, opens the settings.
export function useShortcuts(settingsStore: SettingsStore): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const shortcut = shortcutOf(event);
      if (shortcut === null) return;
      event.preventDefault();
      switch (shortcut) {
        case 'quit':
          quitApplication().catch((error: unknown) => console.error(error));
          break;
        case 'close':
          // The window service hears this as the frame's close request.
          window.close();
          break;
        case 'settings':
          if (settingsStore.currentView !== 'settings') settingsStore.setCurrentView('settings');
          break;
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [settingsStore]);
}
