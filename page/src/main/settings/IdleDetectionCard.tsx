import { Activity } from 'lucide-preact';
import { useId } from 'preact/hooks';
import type { IdleBehavior } from '../../bridge';
import { Label, Select, type SelectOption } from '../../kit';
import { NumberField, SettingsCard, SwitchRow, type SettingsSectionProps } from './SettingsParts';
import { idleThresholdMinutes } from './settingsRules';

const idleBehaviorOptions: SelectOption<IdleBehavior>[] = [
  { value: 'postpone', label: 'Postpone until I return' },
  { value: 'pause', label: 'Pause Calmora' },
  { value: 'continue', label: 'Trigger break anyway' },
];

export function IdleDetectionCard({ settings, update }: SettingsSectionProps) {
  const behaviorId = useId();
  return (
    <SettingsCard icon={Activity} title="Idle Detection" description="Handle breaks when you are away from your computer.">
      <SwitchRow
        label="Enable Idle Detection"
        hint="Monitor system activity."
        pressed={settings.idleEnabled}
        onPressedChange={(idleEnabled) => update({ idleEnabled })}
      />
      {settings.idleEnabled && (
        <div class="settings-block settings-block--ruled settings-idle">
          <NumberField
            label="Idle Threshold (Minutes)"
            hint="Time before marking as away."
            min={1}
            max={60}
            value={settings.idleThresholdMinutes}
            onNumber={(typed) => update({ idleThresholdMinutes: idleThresholdMinutes(typed) })}
          />
          <div class="settings-field">
            <Label htmlFor={behaviorId}>Behavior After Idle</Label>
            <Select
              id={behaviorId}
              value={settings.idleBehavior}
              options={idleBehaviorOptions}
              onChange={(idleBehavior) => update({ idleBehavior })}
              aria-describedby={`${behaviorId}-hint`}
            />
            <p class="settings-hint" id={`${behaviorId}-hint`}>
              What happens to missed breaks.
            </p>
          </div>
        </div>
      )}
    </SettingsCard>
  );
}
