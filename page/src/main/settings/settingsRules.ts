// How the settings view reads what the user types and what it offers to choose from. Pure, so
// that each rule can be checked against a table of cases.
import type { MonitorInfo, TimeZoneEntry, WorkingHours } from '../../bridge';
import type { SelectOption } from '../../kit';
import { t, N_ } from '../../i18n';

// Default skip lock in seconds, from the integer the field's text starts with (null when none):
// nothing typed means no lock. A skip lock counts seconds from the start of a break, so a
// negative one is held at 0; no break lasts longer than a day, so neither does a lock.
export const maxSkipLockSeconds = 24 * 60 * 60;

export function skipLockSeconds(typed: number | null): number {
  return Math.min(maxSkipLockSeconds, Math.max(0, typed ?? 0));
}

// Idle threshold in minutes. Nothing typed, or 0, falls back to five minutes; so does a negative
// number, which would count the user away at every check. Large values are kept: the field's
// bounds only limit stepping with the arrow keys.
export const fallbackIdleThresholdMinutes = 5;

export function idleThresholdMinutes(typed: number | null): number {
  return typed === null || typed <= 0 ? fallbackIdleThresholdMinutes : typed;
}

// Longest hold of a due break in minutes: nothing typed, 0 or less falls back to half an hour,
// since a hold of no time would hold nothing while the switches say it does; more than the
// field's 240 is held at 240, as the core reads it.
export const fallbackLongestHoldMinutes = 30;
export const maxLongestHoldMinutes = 240;

export function longestHoldMinutes(typed: number | null): number {
  return typed === null || typed <= 0 ? fallbackLongestHoldMinutes : Math.min(maxLongestHoldMinutes, typed);
}

// Postponing from the break window: a length of 1 to 30 minutes and 1 to 10 times in a row, as
// the core reads them. Nothing typed, 0 or less falls back to the default; more is held at the most.
export const fallbackPostponeMinutes = 5;
export const maxPostponeMinutes = 30;
export const fallbackPostponesInARow = 2;
export const maxPostponesInARow = 10;

export function postponeMinutes(typed: number | null): number {
  return typed === null || typed <= 0 ? fallbackPostponeMinutes : Math.min(maxPostponeMinutes, typed);
}

export function postponesInARow(typed: number | null): number {
  return typed === null || typed <= 0 ? fallbackPostponesInARow : Math.min(maxPostponesInARow, typed);
}

// A display without a name is called by its position, counting from 1.
export function monitorName(monitor: Pick<MonitorInfo, 'name'>, index: number): string {
  return monitor.name !== undefined && monitor.name !== '' ? monitor.name : `Monitor ${index + 1}`;
}

export const loadingMonitorsText = N_('Loading monitors...');

export function monitorOptions(monitors: readonly MonitorInfo[]): SelectOption[] {
  if (monitors.length === 0) return [{ value: '', label: t(loadingMonitorsText), disabled: true }];
  return monitors.map((monitor, index) => {
    const name = monitorName(monitor, index);
    // The model tells the user which monitor a connector name stands for; the value stays the name.
    const described = monitor.model ? `${name} – ${monitor.model}` : name;
    return { value: name, label: `${described} (${monitor.width}x${monitor.height})` };
  });
}

// The zone the page's own date formatting runs in.
export function systemTimeZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone;
}

// The zone the working hours are read in: the stored one, or the system's while none is stored.
export function effectiveTimeZone(workingHours: WorkingHours, systemZone = systemTimeZone()): string {
  return workingHours.timezone !== undefined && workingHours.timezone !== '' ? workingHours.timezone : systemZone;
}

// Every zone the page's date formatting supports, in ascending order; where it offers no list,
// the system's own zone. The zone on show joins the list when the list lacks it (the engines
// leave out "UTC" and older names such as "Asia/Calcutta"), so that the field shows that zone
// rather than the first one of the list.
export function timeZoneNames(
  shownZone: string,
  systemZone = systemTimeZone(),
  supported: readonly string[] | null = supportedTimeZones(),
): string[] {
  const names = new Set(supported ?? [systemZone]);
  names.add(shownZone);
  return [...names].sort();
}

function supportedTimeZones(): readonly string[] | null {
  const intl = Intl as typeof Intl & { supportedValuesOf?: (key: 'timeZone') => string[] };
  try {
    return intl.supportedValuesOf?.('timeZone') ?? null;
  } catch {
    return null;
  }
}

// "UTC+05:30", "UTC-03:00", "UTC+00:00".
export function utcOffsetText(offsetMinutes: number): string {
  const sign = offsetMinutes < 0 ? '-' : '+';
  const size = Math.abs(Math.round(offsetMinutes));
  const twoDigits = (value: number) => String(value).padStart(2, '0');
  return `UTC${sign}${twoDigits(Math.floor(size / 60))}:${twoDigits(size % 60)}`;
}

// A zone's distance from UTC at `at` as the page's own date formatting knows it, or null where it
// does not know the zone.
export function pageZoneOffsetMinutes(zone: string, at: number): number | null {
  try {
    const parts = new Intl.DateTimeFormat('en-US', { timeZone: zone, timeZoneName: 'longOffset' }).formatToParts(at);
    const text = parts.find((part) => part.type === 'timeZoneName')?.value ?? '';
    if (text === 'GMT' || text === 'UTC') return 0;
    const match = /^(?:GMT|UTC)([+-\u2212])(\d{1,2})(?::(\d{2}))?$/.exec(text);
    if (match === null) return null;
    const minutes = Number(match[2]) * 60 + Number(match[3] ?? 0);
    return match[1] === '+' ? minutes : -minutes;
  } catch {
    return null;
  }
}

// The place a zone is named by, as people write it: "Buenos Aires" for
// America/Argentina/Buenos_Aires.
export function zoneCity(zone: string): string {
  return (zone.split('/').at(-1) ?? zone).replaceAll('_', ' ');
}

// The time-zone field's options: the zones the core lists (the system's current names with their
// offsets), or, where it lists none, those of the page's own date formatting. The zone on show
// joins them when they lack it (an older name such as Asia/Calcutta stored before, or the
// system's own), so the field shows it and keeps it. Each reads "Europe/Kyiv (UTC+02:00)", and
// typing finds it by its city as well as by its name.
export function zoneOptions(
  shownZone: string,
  listed: readonly TimeZoneEntry[] | null,
  at: number,
  pageZones: () => string[] = () => timeZoneNames(shownZone),
): SelectOption[] {
  const offsets = new Map<string, number | null>();
  if (listed !== null && listed.length > 0) {
    for (const entry of listed) offsets.set(entry.name, entry.offsetMinutes);
  } else {
    for (const name of pageZones()) offsets.set(name, pageZoneOffsetMinutes(name, at));
  }
  if (!offsets.has(shownZone)) offsets.set(shownZone, pageZoneOffsetMinutes(shownZone, at));
  return [...offsets.keys()].sort().map((name) => {
    const offset = offsets.get(name) ?? null;
    const city = zoneCity(name);
    return {
      value: name,
      label: offset === null ? name : `${name} (${utcOffsetText(offset)})`,
      searchWords: city === name ? [] : [city],
    };
  });
}

// Days stay sorted, Sunday (0) first; a day already active is taken out, even the last one.
export function toggleActiveDay(activeDays: readonly number[], day: number): number[] {
  if (activeDays.includes(day)) return activeDays.filter((active) => active !== day);
  return [...activeDays, day].sort((a, b) => a - b);
}
