import { useEffect, useState } from 'preact/hooks';
import { call, isInHost } from '../../bridge';
import { Button } from '../../kit';
import { t } from '../../i18n';

// Asked each time the view opens: the person may have switched the desktop's reminders since.
function useDesktopReminders(): boolean {
  const [enabled, setEnabled] = useState(false);
  useEffect(() => {
    if (!isInHost()) return undefined;
    let open = true;
    call('wellbeing.status').then(
      (status) => {
        if (open) setEnabled(status.breakRemindersEnabled === true);
      },
      // Without an answer nothing is said: the line is a courtesy, not a setting.
      (error) => console.warn("Failed to read the desktop's break reminders:", error),
    );
    return () => {
      open = false;
    };
  }, []);
  return enabled;
}

// GNOME's own break reminders remind the person too; one line says so, with the way to them.
export function DesktopRemindersLine() {
  const enabled = useDesktopReminders();
  if (!enabled) return null;
  const openPanel = () =>
    call('wellbeing.openSettings').catch((error: unknown) => console.error('Failed to open the Wellbeing settings:', error));
  return (
    <div class="settings-row settings-row--wrap settings-desktop-reminders" role="note">
      <p class="settings-hint">{t("GNOME's own break reminders are on as well.")}</p>
      <Button size="sm" variant="outline" onClick={() => void openPanel()}>
        {t('Open Wellbeing Settings')}
      </Button>
    </div>
  );
}
