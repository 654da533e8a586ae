import type { ComponentChildren } from 'preact';
import { LayoutDashboard, Settings } from 'lucide-preact';
import { useLayoutEffect, useRef } from 'preact/hooks';
import { IconButton } from '../../kit';
import { useStore, type MainView, type SettingsStore } from '../../stores';
import { useShortcuts } from './shortcuts';
import { SidebarLogo } from './SidebarLogo';
import './AppShell.css';
import { t } from '../../i18n';

export interface AppShellProps {
  settingsStore: SettingsStore;
  // The view of `currentView`, chosen by the caller.
  children?: ComponentChildren;
}

const systemDarkQuery = '(prefers-color-scheme: dark)';

// Applies the theme once when the shell is first shown, before the first frame is painted, so a
// dark window never shows the light colours first. While the theme is "system" the page then
// follows the desktop's scheme as it changes.
function useTheme(settingsStore: SettingsStore): void {
  useLayoutEffect(() => {
    settingsStore.setTheme(settingsStore.theme);
    const query = window.matchMedia?.(systemDarkQuery);
    if (query === undefined) return undefined;
    const follow = () => {
      if (settingsStore.theme === 'system') settingsStore.setTheme('system');
    };
    query.addEventListener('change', follow);
    return () => query.removeEventListener('change', follow);
  }, [settingsStore]);
}

// The frame of the main window: the sidebar with the logo and the two views' buttons, and the
// scrolling content area.
export function AppShell({ settingsStore, children }: AppShellProps) {
  const currentView = useStore(settingsStore, (state) => state.currentView);
  useTheme(settingsStore);
  useShortcuts(settingsStore);
  const contentRef = useRef<HTMLElement>(null);
  // The content area outlives the views it shows: a view shown again starts at its top, not at
  // the offset the one before it was scrolled to.
  useLayoutEffect(() => {
    if (contentRef.current !== null) contentRef.current.scrollTop = 0;
  }, [currentView]);

  const navigationButton = (view: MainView, title: string, icon: ComponentChildren) => (
    <IconButton
      title={title}
      variant={currentView === view ? 'secondary' : 'ghost'}
      aria-current={currentView === view ? 'page' : undefined}
      onClick={() => {
        if (settingsStore.currentView !== view) settingsStore.setCurrentView(view);
      }}
    >
      {icon}
    </IconButton>
  );

  return (
    <div class="app-shell">
      <nav class="app-shell__sidebar" aria-label={t('Views')}>
        <div class="app-shell__group">
          <SidebarLogo class="app-shell__logo" src="/Calmora.png" alt={t('Calmora Logo')} />
          {navigationButton('dashboard', t('Dashboard'), <LayoutDashboard class="app-shell__icon" />)}
        </div>
        <div class="app-shell__group">{navigationButton('settings', t('Settings'), <Settings class="app-shell__icon" />)}</div>
      </nav>
      <main class="app-shell__content" ref={contentRef}>
        <div class="app-shell__column">{children}</div>
      </main>
    </div>
  );
}
