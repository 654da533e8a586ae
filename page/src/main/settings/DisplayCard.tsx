import { Monitor } from 'lucide-preact';
import { useId } from 'preact/hooks';
import type { DisplayTarget, MonitorInfo } from '../../bridge';
import { Label, Select, type SelectOption } from '../../kit';
import { SettingsCard, type SettingsSectionProps } from './SettingsParts';
import { monitorOptions } from './settingsRules';
import { t, N_, translatedLabels } from '../../i18n';

const targetOptions: SelectOption<DisplayTarget>[] = [
  { value: 'primary', label: N_('Primary Display') },
  { value: 'all', label: N_('All Displays') },
  { value: 'selected', label: N_('Selected Display') },
];

export interface DisplayCardProps extends SettingsSectionProps {
  // The displays the window service reported; empty until it has answered.
  monitors: MonitorInfo[];
}

export function DisplayCard({ settings, update, monitors }: DisplayCardProps) {
  const targetId = useId();
  const monitorId = useId();
  return (
    <SettingsCard icon={Monitor} title={t('Display')} description={t('Multi-monitor configuration.')}>
      <div class="settings-field settings-block--narrow">
        <Label htmlFor={targetId}>{t('Target Display')}</Label>
        <Select
          id={targetId}
          value={settings.displayTarget}
          options={translatedLabels(targetOptions)}
          onChange={(displayTarget) => update({ displayTarget })}
        />
      </div>
      {settings.displayTarget === 'selected' && (
        <div class="settings-block settings-block--ruled">
          <div class="settings-field settings-block--narrow">
            <Label htmlFor={monitorId}>{t('Choose Monitor')}</Label>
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
