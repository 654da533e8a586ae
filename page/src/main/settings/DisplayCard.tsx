import { Monitor } from 'lucide-preact';
import { useId } from 'preact/hooks';
import type { DisplayTarget, MonitorInfo } from '../../bridge';
import { Label, Select, type SelectOption } from '../../kit';
import { SettingsCard, type SettingsSectionProps } from './SettingsParts';
import { monitorOptions } from './settingsRules';

const targetOptions: SelectOption<DisplayTarget>[] = [
  { value: 'primary', label: 'Primary Display' },
  { value: 'all', label: 'All Displays' },
  { value: 'selected', label: 'Selected Display' },
];

export interface DisplayCardProps extends SettingsSectionProps {
  // The displays the window service reported; empty until it has answered.
  monitors: MonitorInfo[];
}

export function DisplayCard({ settings, update, monitors }: DisplayCardProps) {
  const targetId = useId();
  const monitorId = useId();
  return (
    <SettingsCard icon={Monitor} title="Display" description="Multi-monitor configuration.">
      <div class="settings-field settings-block--narrow">
        <Label htmlFor={targetId}>Target Display</Label>
        <Select
          id={targetId}
          value={settings.displayTarget}
          options={targetOptions}
          onChange={(displayTarget) => update({ displayTarget })}
        />
      </div>
      {settings.displayTarget === 'selected' && (
        <div class="settings-block settings-block--ruled">
          <div class="settings-field settings-block--narrow">
            <Label htmlFor={monitorId}>Choose Monitor</Label>
            <Select
              id={monitorId}
              value={settings.selectedMonitorName ?? ''}
              options={monitorOptions(monitors)}
              onChange={(selectedMonitorName) => update({ selectedMonitorName })}
            />
          </div>
        </div>
      )}
    </SettingsCard>
  );
}
