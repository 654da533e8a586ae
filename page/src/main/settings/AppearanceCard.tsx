import type { LucideIcon } from 'lucide-preact';
import { Monitor, Moon, Sun } from 'lucide-preact';
import { useId } from 'preact/hooks';
import { Button } from '../../kit';
import type { Theme } from '../../stores';
import { SettingsCard } from './SettingsParts';
import { t, N_ } from '../../i18n';

const themeChoices: Array<{ theme: Theme; label: string; icon: LucideIcon }> = [
  { theme: 'light', label: N_('Light'), icon: Sun },
  { theme: 'dark', label: N_('Dark'), icon: Moon },
  { theme: 'system', label: N_('System'), icon: Monitor },
];

export interface AppearanceCardProps {
  theme: Theme;
  setTheme: (theme: Theme) => void;
}

// The theme is this window's own choice and starts as "system" at every start.
export function AppearanceCard({ theme, setTheme }: AppearanceCardProps) {
  const labelId = useId();
  return (
    <SettingsCard title={t('Appearance')} description={t('Customize the look and feel of the application.')}>
      <div class="settings-row settings-row--wrap">
        <div class="settings-row__text">
          <p class="settings-appearance__label" id={labelId}>
            {t('Theme Selection')}
          </p>
          <p class="settings-hint">{t('Choose between light and dark modes.')}</p>
        </div>
        <div class="settings-appearance__choices" role="group" aria-labelledby={labelId}>
          {themeChoices.map(({ theme: choice, label, icon: Icon }) => (
            <Button
              key={choice}
              size="sm"
              variant={theme === choice ? 'primary' : 'outline'}
              aria-pressed={theme === choice ? 'true' : 'false'}
              onClick={() => setTheme(choice)}
            >
              <Icon class="settings-icon" />
              {t(label)}
            </Button>
          ))}
        </div>
      </div>
    </SettingsCard>
  );
}
