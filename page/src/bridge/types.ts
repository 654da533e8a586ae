// The bridge between the page and the core: every operation with its arguments and result, and
// every event with its payload, in one map. The core's router uses the same names.

export interface WorkingHours {
  activeDays: number[];
  startTime: string;
  endTime: string;
  timezone?: string;
}

export type SoundType = 'chime' | 'digital' | 'system';
export type IdleBehavior = 'postpone' | 'pause' | 'continue';
export type DisplayTarget = 'primary' | 'all' | 'selected';

export interface GlobalSettings {
  launchAtStartup: boolean;
  startMinimized: boolean;
  showSystemTrayIcon: boolean;
  soundEnabled: boolean;
  soundVolume: number;
  soundType: SoundType;
  defaultSkipLockDuration: number;
  fullscreenBreakMode: boolean;
  reducedMotion: boolean;
  workingHours: WorkingHours;
  idleEnabled: boolean;
  idleThresholdMinutes: number;
  idleBehavior: IdleBehavior;
  displayTarget: DisplayTarget;
  selectedMonitorName?: string;
  // Breaks that follow the person: time away counts as a break, calls and full-screen work hold
  // a due break for at most `longestHoldMinutes`.
  countAwayAsBreak: boolean;
  countIdleAsBreak: boolean;
  holdDuringCalls: boolean;
  holdDuringFullscreen: boolean;
  longestHoldMinutes: number;
  // A due break waits for the input to rest a moment (30 seconds at most).
  waitForTypingPause: boolean;
  // The break window offers "Postpone {postponeMinutes} min", at most `postponesInARow` times
  // before the break has been shown; a strict break cannot be ended early at all.
  allowPostponing: boolean;
  postponeMinutes: number;
  postponesInARow: number;
  strictBreaks: boolean;
  // The break window's look: an idea for the break under its description, and the dark set
  // while the main window's theme is dark.
  showBreakIdeas: boolean;
  breakWindowsFollowTheme: boolean;
  // Break windows fade in over their first second (never with reduced motion).
  fadeInBreakWindows: boolean;
}

export const breakIcons = ['Coffee', 'Eye', 'Footprints', 'Move', 'Users', 'Moon', 'Heart', 'Bath'] as const;
export type BreakIcon = (typeof breakIcons)[number];

export interface BreakDefinition {
  id: string;
  name: string;
  description: string;
  // Stored records may carry a key outside the set; views draw "Coffee" for those.
  icon: BreakIcon | string;
  enabled: boolean;
  intervalMinutes: number;
  durationSeconds: number;
  skipAfterSeconds?: number;
  soundEnabled: boolean;
  activeDays: number[];
  startTime: string;
  endTime: string;
}

export interface SchedulerStatus {
  nextBreak: BreakDefinition | null;
  nextBreakAt: number | null;
  remainingSeconds: number | null;
  activeBreak: BreakDefinition | null;
  isPaused: boolean;
  isIdle: boolean;
  pauseExpiration: number | null;
  // What holds the due break back, if anything.
  heldFor: 'call' | 'fullscreen' | null;
  // The next break was counted as taken while the person was away.
  countedWhileAway: boolean;
}

export interface MonitorInfo {
  // The connector's name (DP-1, HDMI-A-1), which identifies the monitor.
  name: string;
  // The monitor's make or model, for people to tell monitors apart; absent or empty when unknown.
  model?: string;
  x: number;
  y: number;
  width: number;
  height: number;
  scaleFactor: number;
  primary: boolean;
}

// What became of a break, as the core's history names it; the one list of outcomes on this side.
export const historyOutcomes = [
  'taken',
  'skipped',
  'bypassed',
  'postponed',
  'pausedWhileIdle',
  'countedWhileAway',
  'held',
] as const;
export type HistoryOutcome = (typeof historyOutcomes)[number];

// One day of the history: its date in the user's zone ("YYYY-MM-DD") and a count per outcome.
export type HistoryDay = { date: string } & Record<HistoryOutcome, number>;

export interface HistoryDays {
  // Today's date in the user's zone.
  today: string;
  // The first day with an outcome; null before any.
  firstDay: string | null;
  days: HistoryDay[];
}

export interface TimeZoneEntry {
  name: string;
  // East of UTC positive.
  offsetMinutes: number;
}

type NoArgs = Record<string, never> | undefined;

export interface Operations {
  quit_app: { args: NoArgs; result: null };
  greet: { args: { name: string }; result: string };
  get_system_idle_time: { args: NoArgs; result: number };

  'window.show': { args: NoArgs; result: null };
  'window.hide': { args: NoArgs; result: null };
  'window.close': { args: NoArgs; result: null };
  'window.setFocus': { args: NoArgs; result: null };
  'window.setPosition': { args: { x: number; y: number }; result: null };
  'window.isVisible': { args: NoArgs; result: boolean };
  'window.current': { args: NoArgs; result: { label: string } };
  // Shows and focuses the main window, in the view it had; nothing when there is none.
  'window.showMain': { args: NoArgs; result: null };

  'store.load': { args: { path: string }; result: number };
  'store.get': { args: { rid: number; key: string }; result: [unknown, boolean] };
  'store.set': { args: { rid: number; key: string; value: unknown }; result: null };
  'store.save': { args: { rid: number }; result: null };

  'settings.get': { args: NoArgs; result: GlobalSettings };
  'settings.update': { args: { partial: Partial<GlobalSettings> }; result: GlobalSettings };
  // The main window's theme, never stored, for break windows that follow it; main window alone.
  'settings.setTheme': { args: { theme: 'system' | 'light' | 'dark' }; result: null };

  'breaks.list': { args: NoArgs; result: BreakDefinition[] };
  'breaks.add': { args: { definition: BreakDefinition }; result: BreakDefinition[] };
  'breaks.update': { args: { id: string; partial: Partial<BreakDefinition> }; result: BreakDefinition[] };
  'breaks.delete': { args: { id: string }; result: BreakDefinition[] };
  'breaks.toggle': { args: { id: string }; result: BreakDefinition[] };

  'scheduler.status': { args: NoArgs; result: SchedulerStatus };
  // Pause and resume answer with the status once the core has acted; the status also arrives
  // as an event, in every window.
  'scheduler.pause': { args: { seconds?: number } | undefined; result: SchedulerStatus };
  'scheduler.resume': { args: NoArgs; result: SchedulerStatus };
  // Postpones the break on screen where the core offers it (its window says so); fails otherwise.
  'scheduler.postpone': { args: NoArgs; result: SchedulerStatus };
  'scheduler.shutdown': { args: NoArgs; result: null };

  'sound.preview': { args: NoArgs; result: null };
  'displays.list': { args: NoArgs; result: MonitorInfo[] };
  // Opens a mailto:, tel:, http: or https: address in the system's default handler; any other
  // address is refused with an error.
  'opener.openUrl': { args: { url: string }; result: null };

  // Launch at login, for the main window alone.
  'autostart.isEnabled': { args: NoArgs; result: boolean };
  'autostart.enable': { args: NoArgs; result: null };
  'autostart.disable': { args: NoArgs; result: null };

  // The history, for the main window alone: counts per day from `from` to `to` (both included;
  // `to` defaults to today, `from` to six days before `to`).
  'history.days': { args: { from?: string; to?: string } | undefined; result: HistoryDays };
  // Asks where to save with the desktop's save dialog and writes the history there as CSV;
  // `saved` is false when the dialog was cancelled.
  'history.export': { args: NoArgs; result: { saved: boolean; path?: string } };

  // The time zones to offer, for the main window alone: the system's current names, sorted, each
  // with its distance from UTC as it stands now.
  'timezones.list': { args: NoArgs; result: TimeZoneEntry[] };

  // The desktop's own break reminders (GNOME's Wellbeing), for the main window alone: whether
  // they are on, read and never written, and opening the desktop's panel for them.
  'wellbeing.status': { args: NoArgs; result: { breakRemindersEnabled: boolean } };
  'wellbeing.openSettings': { args: NoArgs; result: null };
}

export type OperationName = keyof Operations;
export type ArgsOf<Op extends OperationName> = Operations[Op]['args'];
export type ResultOf<Op extends OperationName> = Operations[Op]['result'];

export interface Events {
  'settings-changed': { settings: GlobalSettings };
  'breaks-changed': { breaks: BreakDefinition[] };
  'scheduler-status': { status: SchedulerStatus };
  'store://change': { path: string; resourceId: number; key: string; value: unknown; exists: boolean };
  'displays-changed': { monitors: MonitorInfo[] };
  // A break's outcome was recorded; the main window asks for the days again.
  'history-changed': Record<string, never>;
}

export type EventName = keyof Events;

// The shape in which the window server delivers an event to the page.
export interface EventDetail<Name extends EventName = EventName> {
  name: Name;
  payload: Events[Name];
}

export const hostEventType = 'calmora:event';

// What a bridge does, whichever side answers: the core inside the host, the fake in a browser.
export interface Bridge {
  call<Op extends OperationName>(op: Op, args?: ArgsOf<Op>): Promise<ResultOf<Op>>;
}
