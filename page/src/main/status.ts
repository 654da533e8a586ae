// The texts of the main window's status view, kept pure so that they can be checked against a table.
import { formatCountdown } from '../break/countdown';

// The core reports fractional seconds; the view counts whole seconds down, as the break window does,
// and never shows a negative time.
export function nextBreakCountdown(remainingSeconds: number): string {
  return formatCountdown(Math.floor(Math.max(0, remainingSeconds)));
}

// A wall-clock time in the computer's own zone, as "HH:MM" on a 24-hour clock.
export function localClockTime(epochMilliseconds: number): string {
  const time = new Date(epochMilliseconds);
  return `${String(time.getHours()).padStart(2, '0')}:${String(time.getMinutes()).padStart(2, '0')}`;
}
