import { NumberField, SwitchRow, type SettingsSectionProps } from './SettingsParts';
import { maxPostponeMinutes, maxPostponesInARow, postponeMinutes, postponesInARow } from './settingsRules';
import { t } from '../../i18n';

// How a break on screen may end before its time: postponed from its window, or not at all.
export function BreakEndingRows({ settings, update }: SettingsSectionProps) {
  return (
    <>
      <SwitchRow
        label={t('Strict Breaks')}
        hint={t('No skipping, postponing or snoozing until a break ends. Pauses still work.')}
        pressed={settings.strictBreaks}
        onPressedChange={(strictBreaks) => update({ strictBreaks })}
      />
      <SwitchRow
        label={t('Allow Postponing')}
        hint={t('The break window offers to bring the break back a little later.')}
        pressed={settings.allowPostponing}
        onPressedChange={(allowPostponing) => update({ allowPostponing })}
      />
      {settings.allowPostponing && (
        <div class="settings-block settings-block--ruled settings-block--narrow">
          <NumberField
            label={t('Postpone Length (Minutes)')}
            hint={t('How long a postponed break waits.')}
            min={1}
            max={maxPostponeMinutes}
            value={settings.postponeMinutes}
            onNumber={(typed) => update({ postponeMinutes: postponeMinutes(typed) })}
          />
          <NumberField
            label={t('Postpones in a Row')}
            hint={t('Then the break can no longer be postponed.')}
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
