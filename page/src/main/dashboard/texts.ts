// The dashboard's texts that follow rules, kept pure so that each rule can be checked against a table.
import type { BreakDefinition, SchedulerStatus } from '../../bridge';
import { capitalized, dayAndTime, dueAt, farOffSeconds } from '../../clock/dayAndTime';
import { t } from '../../i18n';

// Nothing, a negative or an unreadable number reads "--:--". Otherwise whole seconds (the
// fraction dropped) as "{h}h {mm}m {ss}s" from an hour on, else "{mm}:{ss}".
export function formatCountdown(seconds: number | null | undefined): string {
  if (seconds === null || seconds === undefined || Number.isNaN(seconds) || seconds < 0) return '--:--';
  const whole = Math.floor(seconds);
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const rest = whole % 60;
  const twoDigits = (value: number) => String(value).padStart(2, '0');
  // Translators: a countdown of an hour or more; keep the two-digit minutes and seconds.
  if (hours > 0) return t('{hours}h {minutes}m {seconds}s', { hours, minutes: twoDigits(minutes), seconds: twoDigits(rest) });
  return `${twoDigits(minutes)}:${twoDigits(rest)}`;
}

// Whole units: minutes from a minute on, with the seconds left over when there are any ("1m 40s"
// rather than a fraction of a minute); below a minute, the seconds alone.
export function formatDuration(durationSeconds: number): string {
  const whole = Math.floor(durationSeconds);
  if (whole < 60) return t('{seconds}s', { seconds: whole });
  const minutes = Math.floor(whole / 60);
  const seconds = whole % 60;
  return seconds === 0 ? t('{minutes}m', { minutes }) : t('{minutes}m {seconds}s', { minutes, seconds });
}

export function scheduleSummary(definition: Pick<BreakDefinition, 'intervalMinutes' | 'durationSeconds'>): string {
  return t('Every {interval}m • {duration}', {
    interval: definition.intervalMinutes,
    duration: formatDuration(definition.durationSeconds),
  });
}

// By the hour of the computer's own clock, not the working-hours zone.
export function greeting(hour: number): string {
  if (hour < 12) return t('Good morning');
  if (hour < 17) return t('Good afternoon');
  return t('Good evening');
}

// The next-break card's caption, the large line under it, and under that when a timed pause ends.
export interface NextBreakTexts {
  caption: string;
  countdown: string;
  pauseEnd: string | null;
}

// While paused: "PAUSED", and when the pause has an end, that end. A break more than a day off
// reads as its day and time ("Monday 09:00"), not as some 41 hours to count down; nearer ones
// count down.
export function nextBreakTexts(
  status: Pick<SchedulerStatus, 'isPaused' | 'pauseExpiration' | 'nextBreak' | 'nextBreakAt' | 'remainingSeconds'>,
  now: number,
): NextBreakTexts {
  const { isPaused, pauseExpiration, nextBreak, nextBreakAt, remainingSeconds } = status;
  if (isPaused) {
    const pauseEnd = pauseExpiration === null ? null : t('Until {time}', { time: dayAndTime(pauseExpiration, now) });
    return { caption: t('Your next break is in'), countdown: t('PAUSED'), pauseEnd };
  }
  if (nextBreak !== null && remainingSeconds !== null && remainingSeconds > farOffSeconds) {
    const due = dueAt(nextBreakAt, remainingSeconds, now);
    return { caption: t('Your next break is due'), countdown: capitalized(dayAndTime(due, now)), pauseEnd: null };
  }
  return { caption: t('Your next break is in'), countdown: formatCountdown(remainingSeconds), pauseEnd: null };
}
