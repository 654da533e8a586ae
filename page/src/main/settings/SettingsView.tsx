import { useEffect, useState } from 'preact/hooks';
import { call, isInHost, onEvent, type GlobalSettings, type MonitorInfo, type WorkingHours } from '../../bridge';
import { useStore, type SettingsStore } from '../../stores';
import { AppearanceCard } from './AppearanceCard';
import { BreakBehaviorCard } from './BreakBehaviorCard';
import { DesktopRemindersLine } from './DesktopRemindersLine';
import { DisplayCard } from './DisplayCard';
import { FollowCard } from './FollowCard';
import { GeneralCard } from './GeneralCard';
import { HistoryCard } from './HistoryCard';
import { IdleDetectionCard } from './IdleDetectionCard';
import { SettingsFooter } from './SettingsFooter';
import { monitorName } from './settingsRules';
import { WorkingHoursCard } from './WorkingHoursCard';
import './SettingsView.css';
import { t } from '../../i18n';

export interface SettingsViewProps {
  settingsStore: SettingsStore;
}

// The displays, asked for each time the view opens, and followed while it is open. The first
// display becomes the chosen one while none is stored, so that "Selected Display" has a monitor
// from the start. Outside the host there are no displays to ask for.
function useDisplays(settingsStore: SettingsStore): MonitorInfo[] {
  const [monitors, setMonitors] = useState<MonitorInfo[]>([]);
  useEffect(() => {
    if (!isInHost()) return undefined;
    let open = true;
    const stopFollowing = onEvent('displays-changed', (payload) => setMonitors(payload.monitors));
    call('displays.list').then(
      (listed) => {
        if (!open) return;
        setMonitors(listed);
        const stored = settingsStore.settings.selectedMonitorName;
        const first = listed[0];
        if (first !== undefined && (stored === undefined || stored === '')) {
          void settingsStore.updateSettings({ selectedMonitorName: monitorName(first, 0) });
        }
      },
      (error) => console.error('Failed to list the displays:', error),
    );
    return () => {
      open = false;
      stopFollowing();
    };
  }, [settingsStore]);
  return monitors;
}

// Every control writes its change at once; there is nothing to save or cancel.
export function SettingsView({ settingsStore }: SettingsViewProps) {
  const { settings, theme } = useStore(settingsStore);
  const monitors = useDisplays(settingsStore);

  const update = (partial: Partial<GlobalSettings>) => void settingsStore.updateSettings(partial);
  // The record as it stands when the change is written, not as it stood at the last render.
  const changeWorkingHours = (change: (current: WorkingHours) => Partial<WorkingHours>) => {
    const current = settingsStore.settings.workingHours;
    update({ workingHours: { ...current, ...change(current) } });
  };

  return (
    <div class="settings-view">
      <header class="settings-view__header">
        <h1 class="settings-view__title">{t('Settings')}</h1>
        <p class="settings-view__subtitle">{t('Manage your Calmora preferences.')}</p>
      </header>
      <DesktopRemindersLine />
      <div class="settings-view__cards">
        <GeneralCard settings={settings} update={update} />
        <BreakBehaviorCard settings={settings} update={update} />
        <WorkingHoursCard workingHours={settings.workingHours} changeWorkingHours={changeWorkingHours} />
        <IdleDetectionCard settings={settings} update={update} />
        <DisplayCard settings={settings} update={update} monitors={monitors} />
        <AppearanceCard theme={theme} setTheme={(choice) => settingsStore.setTheme(choice)} />
        <FollowCard settings={settings} update={update} />
        <HistoryCard />
      </div>
      <SettingsFooter />
    </div>
  );
}
