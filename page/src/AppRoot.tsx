import { useEffect, useState } from 'preact/hooks';
import { DashboardView } from './main/dashboard/DashboardView';
import { SettingsView } from './main/settings/SettingsView';
import { AppShell } from './main/shell/AppShell';
import {
  createBreakStore,
  createSchedulerStatus,
  createSettingsStore,
  useStore,
  type BreakStore,
  type SchedulerStatusMirror,
  type SettingsStore,
} from './stores';
import { TrayView } from './tray/TrayView';

// Break windows are drawn by the window server itself; "break" is no role of the page.
export type WindowRole = 'main' | 'tray';

// The role comes from the page's own URL and is fixed for the page's life. The comparison is
// exact: "Tray" plays the main role like any other value.
export function decideRole(search: string): WindowRole {
  const role = new URLSearchParams(search).get('window');
  if (role === 'tray') return 'tray';
  return 'main';
}

// The tray window itself is transparent and undecorated; the page must not paint over it.
export function makePageTransparent(): void {
  document.documentElement.style.background = 'transparent';
  document.body.style.background = 'transparent';
}

interface Stores {
  settings: SettingsStore;
  breaks: BreakStore;
  schedulerStatus: SchedulerStatusMirror;
}

export interface AppRootProps {
  // The page URL's query; the window's own by default.
  search?: string;
}

export function AppRoot({ search = window.location.search }: AppRootProps) {
  // The stores listen for the core's events from their creation, before the first call below:
  // the window server holds a page's events until its first call.
  const [stores] = useState<Stores>(() => ({
    settings: createSettingsStore(),
    breaks: createBreakStore(),
    schedulerStatus: createSchedulerStatus(),
  }));
  const [role, setRole] = useState<WindowRole | null>(null);

  useEffect(() => {
    let active = true;
    Promise.all([stores.breaks.loadBreaks(), stores.settings.loadSettings()]).then(() => {
      if (!active) return;
      const decided = decideRole(search);
      if (decided === 'tray') makePageTransparent();
      void stores.schedulerStatus.load();
      setRole(decided);
    });
    return () => {
      active = false;
      stores.settings.dispose();
      stores.breaks.dispose();
      stores.schedulerStatus.dispose();
    };
  }, [stores, search]);

  if (role === null) return null;
  if (role === 'tray') return <TrayView schedulerStatus={stores.schedulerStatus} />;
  return <MainRole stores={stores} />;
}

function MainRole({ stores }: { stores: Stores }) {
  const currentView = useStore(stores.settings, (state) => state.currentView);
  return (
    <AppShell settingsStore={stores.settings}>
      {currentView === 'dashboard' ? (
        <DashboardView breakStore={stores.breaks} schedulerStatus={stores.schedulerStatus} />
      ) : (
        <SettingsView settingsStore={stores.settings} />
      )}
    </AppShell>
  );
}
