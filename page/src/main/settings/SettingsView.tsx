import type { SettingsStore } from '../../stores';

export interface SettingsViewProps {
  settingsStore: SettingsStore;
}

// Placeholder until the settings view is built: the heading of the view, so that navigation
// to it can be seen and tested.
export function SettingsView(_props: SettingsViewProps) {
  return (
    <div>
      <h1>Settings</h1>
    </div>
  );
}
