import type { SchedulerStatus } from '../bridge';

// The panel's status text: the pause first, then whether anything is coming, then the minutes to
// go, rounded up so that the last seconds before a break still read "1 min".
export function trayStatusText({ isPaused, nextBreak, remainingSeconds }: Pick<SchedulerStatus, 'isPaused' | 'nextBreak' | 'remainingSeconds'>): string {
  if (isPaused) return 'Paused';
  if (nextBreak === null || remainingSeconds === null) return 'No breaks scheduled';
  return `${Math.ceil(remainingSeconds / 60)} min`;
}

// The pause choices: "for today" is a fixed twelve hours from the click, not until midnight.
export const pauseChoices = [
  { label: 'Pause for 30 minutes', seconds: 1800 },
  { label: 'Pause for 1 hour', seconds: 3600 },
  { label: 'Pause for today', seconds: 43200 },
] as const;
