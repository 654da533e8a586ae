// What the views say of a break that follows the person: held for a call or full-screen work, or
// counted as taken while the person was away. Null when neither.
import type { SchedulerStatus } from '../bridge/types';
import { t } from '../i18n';

export function followText({ heldFor, countedWhileAway, isPaused }: Pick<SchedulerStatus, 'heldFor' | 'countedWhileAway' | 'isPaused'>): string | null {
  if (isPaused) return null;
  if (heldFor === 'call') return t('Waiting for your call to end');
  if (heldFor === 'fullscreen') return t('Waiting for your full-screen work to end');
  if (countedWhileAway) return t('Counted while you were away');
  return null;
}
