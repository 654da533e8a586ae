import { Activity } from 'lucide-preact';
import { useId } from 'preact/hooks';
import type { IdleBehavior } from '../../bridge';
import { Label, Select, type SelectOption } from '../../kit';
import { NumberField, SettingsCard, SwitchRow, type SettingsSectionProps } from './SettingsParts';
import { idleThresholdMinutes } from './settingsRules';
import { t, N_, translatedLabels } from '../../i18n';

const idleBehaviorOptions: SelectOption<IdleBehavior>[] = [
  { value: 'postpone', label: N_('Postpone until I return') },
  { value: 'pause', label: N_('Pause Calmora') },
  { value: 'continue', label: N_('Trigger break anyway') },
];

export function IdleDetectionCard({ settings, update }: SettingsSectionProps) {
  const behaviorId = useId();
  return (
    <SettingsCard icon={Activity} title={t('Idle Detection')} description={t('Handle breaks when you are away from your computer.')}>
      <SwitchRow
        label={t('Enable Idle Detection')}
        hint={t('Monitor system activity.')}
        pressed={settings.idleEnabled}
        onPressedChange={(idleEnabled) => update({ idleEnabled })}
      />
      {settings.idleEnabled && (
        <div class="settings-block settings-block--ruled settings-idle">
          <NumberField
            label={t('Idle Threshold (Minutes)')}
            hint={t('Time before marking as away.')}
            min={1}
            max={60}
            value={settings.idleThresholdMinutes}
            onNumber={(typed) => update({ idleThresholdMinutes: idleThresholdMinutes(typed) })}
          />
          <div class="settings-field">
            <Label htmlFor={behaviorId}>{t('Behavior After Idle')}</Label>
            <Select
              id={behaviorId}
              value={settings.idleBehavior}
              options={translatedLabels(idleBehaviorOptions)}
              onChange={(idleBehavior) => update({ idleBehavior })}
              aria-describedby={`${behaviorId}-hint`}
            />
            <p class="settings-hint" id={`${behaviorId}-hint`}>
              {t('What happens to missed breaks.')}
            </p>
          </div>
        </div>
      )}
    </SettingsCard>
  );
}
