import { Footprints } from 'lucide-preact';
import { NumberField, SettingsCard, SwitchRow, type SettingsSectionProps } from './SettingsParts';
import { longestHoldMinutes } from './settingsRules';
import { t } from '../../i18n';

// Breaks that follow the person: time away counts as a break taken, and calls and full-screen
// work hold a break that comes due.
export function FollowCard({ settings, update }: SettingsSectionProps) {
  const holding = settings.holdDuringCalls || settings.holdDuringFullscreen;
  return (
    <SettingsCard icon={Footprints} title={t('Breaks That Follow You')} description={t('Fit breaks around time away, calls and full-screen work.')}>
      <SwitchRow
        label={t('Count Time Away as a Break')}
        hint={t(
          'On by default. A lock, a sleep or a clock jump as long as a break counts as that break; it then comes due one interval after you return. A break a jump finds outside its hours waits for its next time.',
        )}
        pressed={settings.countAwayAsBreak}
        onPressedChange={(countAwayAsBreak) => update({ countAwayAsBreak })}
      />
      <SwitchRow
        label={t('Count Idle Time as a Break')}
        hint={t('Idle time without a lock counts the same way.')}
        pressed={settings.countIdleAsBreak}
        onPressedChange={(countIdleAsBreak) => update({ countIdleAsBreak })}
      />
      <SwitchRow
        label={t('Hold Breaks During Calls')}
        hint={t('Wait while another app uses a microphone.')}
        pressed={settings.holdDuringCalls}
        onPressedChange={(holdDuringCalls) => update({ holdDuringCalls })}
      />
      <SwitchRow
        label={t('Hold Breaks During Full-Screen Work')}
        hint={t('Wait while the focused window is full screen.')}
        pressed={settings.holdDuringFullscreen}
        onPressedChange={(holdDuringFullscreen) => update({ holdDuringFullscreen })}
      />
      <SwitchRow
        label={t('Wait for a Pause in Typing')}
        hint={t('A break that comes due while you type waits until you stop for a moment, half a minute at most.')}
        pressed={settings.waitForTypingPause}
        onPressedChange={(waitForTypingPause) => update({ waitForTypingPause })}
      />
      {holding && (
        <div class="settings-block settings-block--ruled">
          <NumberField
            label={t('Longest Hold (Minutes)')}
            hint={t('A held break starts after this long at the latest.')}
            min={1}
            max={240}
            value={settings.longestHoldMinutes}
            onNumber={(typed) => update({ longestHoldMinutes: longestHoldMinutes(typed) })}
          />
        </div>
      )}
    </SettingsCard>
  );
}
