import { Play, Settings, Volume2 } from 'lucide-preact';
import { useId } from 'preact/hooks';
import { call, type SoundType } from '../../bridge';
import { Button, Label, Select, Slider, type SelectOption } from '../../kit';
import { SettingsCard, SwitchRow, type SettingsSectionProps } from './SettingsParts';
import { t, N_, translatedLabels } from '../../i18n';

const soundTypeOptions: SelectOption<SoundType>[] = [
  { value: 'chime', label: N_('Premium Chime (Default)') },
  { value: 'digital', label: N_('Digital Alert') },
  { value: 'system', label: N_('System Notification') },
];

// The core plays the sound the stored settings choose, at their volume: every control here has
// written its change before the button can be pressed.
function previewSound(): void {
  call('sound.preview').catch((error) => console.error('Failed to preview the sound:', error));
}

export function GeneralCard({ settings, update }: SettingsSectionProps) {
  const soundTypeId = useId();
  const volumeId = useId();
  return (
    <SettingsCard icon={Settings} title={t('General')} description={t('Application startup and behavior.')}>
      <SwitchRow
        label={t('Launch at Startup')}
        hint={t('Automatically start Calmora when you log in.')}
        pressed={settings.launchAtStartup}
        onPressedChange={(launchAtStartup) => update({ launchAtStartup })}
      />
      <SwitchRow
        label={t('Start Minimized')}
        hint={t('Launch directly to the system tray.')}
        pressed={settings.startMinimized}
        onPressedChange={(startMinimized) => update({ startMinimized })}
      />
      <SwitchRow
        label={t('Show System Tray Icon')}
        hint={t('Keep Calmora running in the background.')}
        pressed={settings.showSystemTrayIcon}
        onPressedChange={(showSystemTrayIcon) => update({ showSystemTrayIcon })}
      />
      <div class="settings-block settings-block--ruled">
        <SwitchRow
          label={t('Sound Effects')}
          hint={t('Play sounds when a break starts or ends.')}
          pressed={settings.soundEnabled}
          onPressedChange={(soundEnabled) => update({ soundEnabled })}
        />
        {settings.soundEnabled && (
          <div class="settings-sound" data-testid="sound-settings">
            <div class="settings-field">
              <Label htmlFor={soundTypeId}>{t('Sound Type')}</Label>
              <div class="settings-sound__type">
                <Select
                  id={soundTypeId}
                  class="settings-sound__select"
                  value={settings.soundType || 'chime'}
                  options={translatedLabels(soundTypeOptions)}
                  onChange={(soundType) => update({ soundType })}
                />
                <Button variant="outline" size="icon" title={t('Preview Sound')} aria-label={t('Preview Sound')} onClick={previewSound}>
                  <Play class="settings-icon" />
                </Button>
              </div>
            </div>
            <div class="settings-field">
              <div class="settings-volume__label">
                <Volume2 class="settings-icon settings-icon--muted" />
                <Label htmlFor={volumeId}>{t('Volume ({volume}%)', { volume: settings.soundVolume })}</Label>
              </div>
              <Slider id={volumeId} value={settings.soundVolume} onValueChange={(soundVolume) => update({ soundVolume })} />
            </div>
          </div>
        )}
      </div>
    </SettingsCard>
  );
}
