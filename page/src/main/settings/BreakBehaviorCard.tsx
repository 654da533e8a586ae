import { Maximize } from 'lucide-preact';
import { NumberField, SettingsCard, SwitchRow, type SettingsSectionProps } from './SettingsParts';
import { skipLockSeconds } from './settingsRules';
import { t } from '../../i18n';

export function BreakBehaviorCard({ settings, update }: SettingsSectionProps) {
  return (
    <SettingsCard icon={Maximize} title={t('Break Behavior')} description={t('Customize how breaks appear and interact.')}>
      <SwitchRow
        label={t('Fullscreen Break Mode')}
        hint={t('Breaks will cover your entire screen.')}
        pressed={settings.fullscreenBreakMode}
        onPressedChange={(fullscreenBreakMode) => update({ fullscreenBreakMode })}
      />
      <SwitchRow
        label={t('Reduced Motion')}
        hint={t('Disable unnecessary animations.')}
        pressed={settings.reducedMotion}
        onPressedChange={(reducedMotion) => update({ reducedMotion })}
      />
      <div class="settings-block settings-block--ruled">
        <NumberField
          class="settings-block--narrow"
          label={t('Default Skip Lock (Seconds)')}
          hint={t('Wait time before a break can be skipped.')}
          min={0}
          value={settings.defaultSkipLockDuration}
          onNumber={(typed) => update({ defaultSkipLockDuration: skipLockSeconds(typed) })}
        />
      </div>
    </SettingsCard>
  );
}
