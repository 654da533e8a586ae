import { NumberField, SwitchRow, type SettingsSectionProps } from './SettingsParts';
import { maxPostponeMinutes, maxPostponesInARow, postponeMinutes, postponesInARow } from './settingsRules';

// How a break on screen may end before its time: postponed from its window, or not at all.
export function BreakEndingRows({ settings, update }: SettingsSectionProps) {
  return (
    <>
      <SwitchRow
        label="Strict Breaks"
        hint="No skipping, postponing or snoozing until a break ends. Pauses still work."
        pressed={settings.strictBreaks}
        onPressedChange={(strictBreaks) => update({ strictBreaks })}
      />
      <SwitchRow
        label="Allow Postponing"
        hint="The break window offers to bring the break back a little later."
        pressed={settings.allowPostponing}
        onPressedChange={(allowPostponing) => update({ allowPostponing })}
      />
      {settings.allowPostponing && (
        <div class="settings-block settings-block--ruled settings-block--narrow">
          <NumberField
            label="Postpone Length (Minutes)"
            hint="How long a postponed break waits."
            min={1}
            max={maxPostponeMinutes}
            value={settings.postponeMinutes}
            onNumber={(typed) => update({ postponeMinutes: postponeMinutes(typed) })}
          />
          <NumberField
            label="Postpones in a Row"
            hint="Then the break can no longer be postponed."
            min={1}
            max={maxPostponesInARow}
            value={settings.postponesInARow}
            onNumber={(typed) => update({ postponesInARow: postponesInARow(typed) })}
          />
        </div>
      )}
    </>
  );
}
