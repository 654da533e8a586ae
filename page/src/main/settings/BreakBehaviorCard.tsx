import { Maximize } from 'lucide-preact';
import { BreakEndingRows } from './BreakEndingRows';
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
      <SwitchRow
        label={t('Show Ideas During Breaks')}
        hint={t('Suggest something to do under the break\'s description.')}
        pressed={settings.showBreakIdeas}
        onPressedChange={(showBreakIdeas) => update({ showBreakIdeas })}
      />
      <SwitchRow
        label={t('Break Windows Follow the Theme')}
        hint={t('Show breaks in dark colours while Calmora\'s theme is dark.')}
        pressed={settings.breakWindowsFollowTheme}
        onPressedChange={(breakWindowsFollowTheme) => update({ breakWindowsFollowTheme })}
      />
      <SwitchRow
        label={t('Fade In Break Windows')}
        hint={t('Let a break window appear gently over a second.')}
        pressed={settings.fadeInBreakWindows}
        onPressedChange={(fadeInBreakWindows) => update({ fadeInBreakWindows })}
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
      <BreakEndingRows settings={settings} update={update} />
    </SettingsCard>
  );
}
