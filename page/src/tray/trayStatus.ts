import type { SchedulerStatus } from '../bridge';
import { capitalized, dayAndTime, dueAt, farOffSeconds } from '../clock/dayAndTime';
import { N_, t, tn } from '../i18n';

export type TrayStatusFields = Pick<SchedulerStatus, 'isPaused' | 'nextBreak' | 'remainingSeconds'> &
  Partial<Pick<SchedulerStatus, 'pauseExpiration' | 'nextBreakAt'>>;

// The panel's status text: the pause first (with its end, when it has one), then whether anything
// is coming, then the minutes to go, rounded up so that the last seconds before a break still
// read "1 min". A break more than a day off reads as its day and time, not as thousands of minutes.
export function trayStatusText(status: TrayStatusFields, now = Date.now()): string {
  const { isPaused, nextBreak, remainingSeconds, pauseExpiration = null, nextBreakAt = null } = status;
  if (isPaused) return pauseExpiration === null
      ? t('Paused')
      : t('Paused until {time}', { time: dayAndTime(pauseExpiration, now) });
  if (nextBreak === null || remainingSeconds === null) return t('No breaks scheduled');
  if (remainingSeconds > farOffSeconds) return capitalized(dayAndTime(dueAt(nextBreakAt, remainingSeconds, now), now));
  const minutes = Math.ceil(remainingSeconds / 60);
  return tn('{count} min', '{count} min', minutes);
}

// The pause choices: "for today" is a fixed twelve hours from the click, not until midnight.
export const pauseChoices = [
  { label: N_('Pause for 30 minutes'), seconds: 1800 },
  { label: N_('Pause for 1 hour'), seconds: 3600 },
  { label: N_('Pause for today'), seconds: 43200 },
] as const;
