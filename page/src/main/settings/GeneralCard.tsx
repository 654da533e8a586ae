import { Play, Settings, Volume2 } from 'lucide-preact';
import { useId } from 'preact/hooks';
import { call, type SoundType } from '../../bridge';
import { Button, Label, Select, Slider, type SelectOption } from '../../kit';
import { SettingsCard, SwitchRow, type SettingsSectionProps } from './SettingsParts';

const soundTypeOptions: SelectOption<SoundType>[] = [
  { value: 'chime', label: 'Premium Chime (Default)' },
  { value: 'digital', label: 'Digital Alert' },
  { value: 'system', label: 'System Notification' },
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
    <SettingsCard icon={Settings} title="General" description="Application startup and behavior.">
      <SwitchRow
        label="Launch at Startup"
        hint="Automatically start Calmora when you log in."
        pressed={settings.launchAtStartup}
        onPressedChange={(launchAtStartup) => update({ launchAtStartup })}
      />
      <SwitchRow
        label="Start Minimized"
        hint="Launch directly to the system tray."
        pressed={settings.startMinimized}
        onPressedChange={(startMinimized) => update({ startMinimized })}
      />
      <SwitchRow
        label="Show System Tray Icon"
        hint="Keep Calmora running in the background."
        pressed={settings.showSystemTrayIcon}
        onPressedChange={(showSystemTrayIcon) => update({ showSystemTrayIcon })}
      />
      <div class="settings-block settings-block--ruled">
        <SwitchRow
          label="Sound Effects"
          hint="Play sounds when a break starts or ends."
          pressed={settings.soundEnabled}
          onPressedChange={(soundEnabled) => update({ soundEnabled })}
        />
        {settings.soundEnabled && (
          <div class="settings-sound" data-testid="sound-settings">
            <div class="settings-field">
              <Label htmlFor={soundTypeId}>Sound Type</Label>
              <div class="settings-sound__type">
                <Select
                  id={soundTypeId}
                  class="settings-sound__select"
                  value={settings.soundType || 'chime'}
                  options={soundTypeOptions}
                  onChange={(soundType) => update({ soundType })}
                />
                <Button variant="outline" size="icon" title="Preview Sound" aria-label="Preview Sound" onClick={previewSound}>
                  <Play class="settings-icon" />
                </Button>
              </div>
            </div>
            <div class="settings-field">
              <div class="settings-volume__label">
                <Volume2 class="settings-icon settings-icon--muted" />
                <Label htmlFor={volumeId}>Volume ({settings.soundVolume}%)</Label>
              </div>
              <Slider id={volumeId} value={settings.soundVolume} onValueChange={(soundVolume) => update({ soundVolume })} />
            </div>
          </div>
        )}
      </div>
    </SettingsCard>
  );
}
