import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultSettings, dispatchBridgeEvent, resetBrowserBridge, type GlobalSettings, type MonitorInfo } from '../../bridge';
import { createSettingsStore, type SettingsStore } from '../../stores';
import { installFakeHost, type FakeHost } from '../../testing/fakeHost';
import { monitorInfo } from '../../testing/monitors';
import { contactUrl, projectHomeUrl } from './externalLinks';
import { SettingsView } from './SettingsView';


let host: FakeHost | undefined;
let store: SettingsStore | undefined;
let stored: GlobalSettings;

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const updates = () => host!.callsOf('settings.update');
const switchNamed = (name: string) => screen.getByRole('switch', { name });
const selectNamed = (name: string) => screen.getByRole('combobox', { name });

function choose(selectName: string, optionName: string) {
  fireEvent.click(selectNamed(selectName));
  // A zone's option reads with its offset: "Asia/Tokyo (UTC+09:00)".
  const exact = screen.queryByRole('option', { name: optionName });
  fireEvent.click(exact ?? screen.getByRole('option', { name: new RegExp(`^${optionName} \\(UTC`) }));
}

function type(label: string, text: string) {
  fireEvent.input(screen.getByLabelText(label), { target: { value: text } });
}

async function open(settings: Partial<GlobalSettings> = {}, monitors: MonitorInfo[] = [monitorInfo('DP-1', 2560, 1440), monitorInfo('')]) {
  stored = { ...defaultSettings(), ...settings };
  host = installFakeHost({
    'settings.get': () => stored,
    'settings.update': ({ partial }: { partial: Partial<GlobalSettings> }) => (stored = { ...stored, ...partial }),
    'displays.list': () => monitors,
    'sound.preview': () => null,
    'opener.openUrl': () => null,
  });
  store = createSettingsStore();
  await store.loadSettings();
  const view = render(<SettingsView settingsStore={store} />);
  await settle();
  return view;
}

afterEach(() => {
  cleanup();
  store?.dispose();
  host?.remove();
  host = undefined;
  document.documentElement.classList.remove('light', 'dark');
});

describe('each control writes its one field at once', () => {
  const workingHours = { activeDays: [1, 2, 3, 4, 5], startTime: '09:00', endTime: '18:00', timezone: 'Europe/Berlin' };

  beforeEach(async () => {
    // A chosen monitor and target, so that opening the view writes nothing and every block shows.
    await open({ workingHours, displayTarget: 'selected', selectedMonitorName: 'DP-1' });
    expect(updates()).toEqual([]);
  });

  it.each<[string, () => void, Partial<GlobalSettings>]>([
    ['Launch at Startup', () => fireEvent.click(switchNamed('Launch at Startup')), { launchAtStartup: true }],
    ['Start Minimized', () => fireEvent.click(switchNamed('Start Minimized')), { startMinimized: true }],
    ['Show System Tray Icon', () => fireEvent.click(switchNamed('Show System Tray Icon')), { showSystemTrayIcon: false }],
    ['Sound Effects', () => fireEvent.click(switchNamed('Sound Effects')), { soundEnabled: false }],
    ['Sound Type', () => choose('Sound Type', 'Digital Alert'), { soundType: 'digital' }],
    ['the volume, by the step', () => fireEvent.input(screen.getByRole('slider'), { target: { value: '73' } }), { soundVolume: 73 }],
    ['Fullscreen Break Mode', () => fireEvent.click(switchNamed('Fullscreen Break Mode')), { fullscreenBreakMode: false }],
    ['Reduced Motion', () => fireEvent.click(switchNamed('Reduced Motion')), { reducedMotion: true }],
    ['Show Ideas During Breaks', () => fireEvent.click(switchNamed('Show Ideas During Breaks')), { showBreakIdeas: true }],
    ['Break Windows Follow the Theme', () => fireEvent.click(switchNamed('Break Windows Follow the Theme')), { breakWindowsFollowTheme: true }],
    ['Fade In Break Windows', () => fireEvent.click(switchNamed('Fade In Break Windows')), { fadeInBreakWindows: true }],
    ['an emptied skip lock', () => type('Default Skip Lock (Seconds)', ''), { defaultSkipLockDuration: 0 }],
    ['a typed skip lock', () => type('Default Skip Lock (Seconds)', '90'), { defaultSkipLockDuration: 90 }],
    ['Sunday', () => fireEvent.click(screen.getByRole('button', { name: 'Sunday' })), { workingHours: { ...workingHours, activeDays: [0, 1, 2, 3, 4, 5] } }],
    ['Wednesday', () => fireEvent.click(screen.getByRole('button', { name: 'Wednesday' })), { workingHours: { ...workingHours, activeDays: [1, 2, 4, 5] } }],
    ['Start Time', () => type('Start Time', '08:30'), { workingHours: { ...workingHours, startTime: '08:30' } }],
    ['End Time', () => type('End Time', '17:15'), { workingHours: { ...workingHours, endTime: '17:15' } }],
    ['Time Zone', () => choose('Time Zone', 'Asia/Tokyo'), { workingHours: { ...workingHours, timezone: 'Asia/Tokyo' } }],
    ['Enable Idle Detection', () => fireEvent.click(switchNamed('Enable Idle Detection')), { idleEnabled: false }],
    ['an idle threshold of 0', () => type('Idle Threshold (Minutes)', '0'), { idleThresholdMinutes: 5 }],
    ['an emptied idle threshold', () => type('Idle Threshold (Minutes)', ''), { idleThresholdMinutes: 5 }],
    ['an idle threshold of 75', () => type('Idle Threshold (Minutes)', '75'), { idleThresholdMinutes: 75 }],
    ['Behavior After Idle', () => choose('Behavior After Idle', 'Pause Calmora'), { idleBehavior: 'pause' }],
    ['Target Display', () => choose('Target Display', 'All Displays'), { displayTarget: 'all' }],
    ['Choose Monitor', () => choose('Choose Monitor', 'Monitor 2 (1920x1080)'), { selectedMonitorName: 'Monitor 2' }],
    ['Count Time Away as a Break', () => fireEvent.click(switchNamed('Count Time Away as a Break')), { countAwayAsBreak: false }],
    ['Count Idle Time as a Break', () => fireEvent.click(switchNamed('Count Idle Time as a Break')), { countIdleAsBreak: true }],
    ['Hold Breaks During Calls', () => fireEvent.click(switchNamed('Hold Breaks During Calls')), { holdDuringCalls: false }],
    ['Hold Breaks During Full-Screen Work', () => fireEvent.click(switchNamed('Hold Breaks During Full-Screen Work')), { holdDuringFullscreen: false }],
    ['a longest hold of 45', () => type('Longest Hold (Minutes)', '45'), { longestHoldMinutes: 45 }],
    ['an emptied longest hold', () => type('Longest Hold (Minutes)', ''), { longestHoldMinutes: 30 }],
    ['a longest hold of 0', () => type('Longest Hold (Minutes)', '0'), { longestHoldMinutes: 30 }],
    ['a longest hold of 999', () => type('Longest Hold (Minutes)', '999'), { longestHoldMinutes: 240 }],
  ])('%s', async (_control, act, partial) => {
    act();
    await settle();
    expect(updates()).toEqual([{ partial }]);
    expect(store!.settings).toEqual({ ...stored });
  });

  it('leaves the stored time alone while a part of the time field is cleared', async () => {
    type('Start Time', '');
    await settle();
    expect(updates()).toEqual([]);
  });

  it('stores an empty week when the only active day is clicked', async () => {
    cleanup();
    await open({ workingHours: { ...workingHours, activeDays: [3] }, selectedMonitorName: 'DP-1' });
    fireEvent.click(screen.getByRole('button', { name: 'Wednesday' }));
    await settle();
    expect(updates()).toEqual([{ partial: { workingHours: { ...workingHours, activeDays: [] } } }]);
    expect(screen.getByRole('button', { name: 'Wednesday' }).getAttribute('aria-pressed')).toBe('false');
  });
});

describe('settings view', () => {
  it('heads each card one level under the view', async () => {
    await open();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Settings');
    expect(screen.getAllByRole('heading', { level: 2 }).map((heading) => heading.textContent)).toEqual([
      'General',
      'Break Behavior',
      'Working Hours',
      'Idle Detection',
      'Display',
      'Appearance',
      'Breaks That Follow You',
      'History',
    ]);
  });

  it('shows the stored values on its controls', async () => {
    await open({
      launchAtStartup: true,
      soundType: 'system',
      soundVolume: 35,
      defaultSkipLockDuration: 45,
      workingHours: { activeDays: [0, 6], startTime: '07:45', endTime: '16:00' },
      idleThresholdMinutes: 12,
      idleBehavior: 'continue',
      selectedMonitorName: 'DP-1',
    });
    expect(screen.getByRole('heading', { level: 1, name: 'Settings' })).toBeTruthy();
    expect(switchNamed('Launch at Startup').getAttribute('aria-checked')).toBe('true');
    expect(switchNamed('Start Minimized').getAttribute('aria-checked')).toBe('false');
    expect(selectNamed('Sound Type').textContent).toBe('System Notification');
    expect(screen.getByLabelText('Volume (35%)')).toBe(screen.getByRole('slider'));
    expect((screen.getByLabelText('Default Skip Lock (Seconds)') as HTMLInputElement).value).toBe('45');
    const pressedDays = screen
      .getAllByRole('button', { pressed: true })
      .filter((button) => button.closest('.settings-days') !== null)
      .map((button) => button.textContent);
    expect(pressedDays).toEqual(['S', 'S']);
    expect(screen.getByRole('button', { name: 'Saturday' }).getAttribute('aria-pressed')).toBe('true');
    expect((screen.getByLabelText('Start Time') as HTMLInputElement).value).toBe('07:45');
    // No zone stored: the system's own is shown.
    expect(selectNamed('Time Zone').textContent).toMatch(new RegExp(`^${Intl.DateTimeFormat().resolvedOptions().timeZone}( \\(UTC|$)`));
    expect((screen.getByLabelText('Idle Threshold (Minutes)') as HTMLInputElement).value).toBe('12');
    expect(selectNamed('Behavior After Idle').textContent).toBe('Trigger break anyway');
    expect(selectNamed('Target Display').textContent).toBe('Primary Display');
    expect(screen.queryByRole('button', { name: 'Choose Monitor' })).toBeNull();
  });

  it('hides the sound choices while sounds are off and shows the stored ones again when on', async () => {
    await open({ soundType: 'digital', soundVolume: 30, selectedMonitorName: 'DP-1' });
    fireEvent.click(switchNamed('Sound Effects'));
    await settle();
    expect(screen.queryByRole('button', { name: 'Sound Type' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Preview Sound' })).toBeNull();
    expect(screen.queryByRole('slider')).toBeNull();

    fireEvent.click(switchNamed('Sound Effects'));
    await settle();
    expect(selectNamed('Sound Type').textContent).toBe('Digital Alert');
    expect((screen.getByRole('slider') as HTMLInputElement).value).toBe('30');
    expect(screen.getByText('Volume (30%)')).toBeTruthy();
    expect(updates()).toEqual([{ partial: { soundEnabled: false } }, { partial: { soundEnabled: true } }]);
  });

  it('plays the chosen sound through the core', async () => {
    await open({ selectedMonitorName: 'DP-1' });
    fireEvent.click(screen.getByRole('button', { name: 'Preview Sound' }));
    await settle();
    expect(host!.callsOf('sound.preview')).toEqual([{}]);
  });

  it('hides the idle choices while idle detection is off', async () => {
    await open({ idleEnabled: false, selectedMonitorName: 'DP-1' });
    expect(screen.queryByLabelText('Idle Threshold (Minutes)')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Behavior After Idle' })).toBeNull();
  });

  it('applies the theme without storing it', async () => {
    await open({ selectedMonitorName: 'DP-1' });
    fireEvent.click(screen.getByRole('button', { name: 'Dark' }));
    await settle();
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    expect(store!.theme).toBe('dark');
    expect(screen.getByRole('button', { name: 'Dark' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByRole('button', { name: 'System' }).getAttribute('aria-pressed')).toBe('false');

    fireEvent.click(screen.getByRole('button', { name: 'Light' }));
    await settle();
    expect([...document.documentElement.classList]).toEqual(['light']);
    expect(updates()).toEqual([]);
  });
});

describe('displays', () => {
  it.each<[string, Partial<GlobalSettings>, MonitorInfo[], string]>([
    ['the first display\'s name', {}, [monitorInfo('DP-1'), monitorInfo('HDMI-1')], 'DP-1'],
    ['the first display\'s name over an empty one', { selectedMonitorName: '' }, [monitorInfo('DP-1')], 'DP-1'],
    ['"Monitor 1" for a first display without a name', {}, [monitorInfo(''), monitorInfo('HDMI-1')], 'Monitor 1'],
  ])('stores %s when no monitor is chosen, with the target left as it is', async (_case, settings, monitors, name) => {
    await open(settings, monitors);
    expect(host!.callsOf('displays.list')).toEqual([{}]);
    expect(updates()).toEqual([{ partial: { selectedMonitorName: name } }]);
    expect(store!.settings.displayTarget).toBe('primary');
  });

  it('keeps a stored monitor even when no display has its name, and asks again at every opening', async () => {
    const view = await open({ displayTarget: 'selected', selectedMonitorName: 'Gone-1' });
    expect(updates()).toEqual([]);
    // The field then shows the first monitor.
    expect(selectNamed('Choose Monitor').textContent).toBe('DP-1 (2560x1440)');

    view.unmount();
    render(<SettingsView settingsStore={store!} />);
    await settle();
    expect(host!.callsOf('displays.list')).toHaveLength(2);
    expect(updates()).toEqual([]);
  });

  it('follows the displays while open', async () => {
    await open({ displayTarget: 'selected', selectedMonitorName: 'DP-1' });
    act(() => dispatchBridgeEvent('displays-changed', { monitors: [monitorInfo('DP-1'), monitorInfo('DP-2', 1280, 720)] }));
    fireEvent.click(selectNamed('Choose Monitor'));
    expect(screen.getAllByRole('option').map((option) => option.textContent)).toEqual(['DP-1 (1920x1080)', 'DP-2 (1280x720)']);
  });

  it('keeps "Loading monitors..." when the displays cannot be listed', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    stored = { ...defaultSettings(), displayTarget: 'selected' };
    host = installFakeHost({
      'settings.get': () => stored,
      'displays.list': () => {
        throw new Error('no window server');
      },
    });
    store = createSettingsStore();
    await store.loadSettings();
    render(<SettingsView settingsStore={store} />);
    await settle();
    expect(selectNamed('Choose Monitor').textContent).toBe('Loading monitors...');
    expect(error).toHaveBeenCalledWith('Failed to list the displays:', expect.any(Error));
    expect(updates()).toEqual([]);
  });

  it('lists no displays outside the host', async () => {
    resetBrowserBridge();
    localStorage.clear();
    store = createSettingsStore();
    await store.loadSettings();
    await store.updateSettings({ displayTarget: 'selected' });
    render(<SettingsView settingsStore={store} />);
    await settle();
    expect(selectNamed('Choose Monitor').textContent).toBe('Loading monitors...');
    expect(store.settings.selectedMonitorName).toBeUndefined();
    localStorage.clear();
    resetBrowserBridge();
  });
});

describe('footer links', () => {
  it('open through the core inside the host, without leaving the view', async () => {
    await open({ selectedMonitorName: 'DP-1' });
    const link = screen.getByRole('link', { name: 'website' });
    expect(link.getAttribute('href')).toBe('#');
    // fireEvent answers false when the default action was cancelled.
    expect(fireEvent.click(link)).toBe(false);
    fireEvent.click(screen.getByRole('link', { name: 'send us a note' }));
    await settle();
    expect(host!.callsOf('opener.openUrl')).toEqual([{ url: projectHomeUrl }, { url: contactUrl }]);
  });

  it('log a refused address and leave the view as it was', async () => {
    await open({ selectedMonitorName: 'DP-1' });
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const refusal = new Error('refused');
    host!.answer('opener.openUrl', () => {
      throw refusal;
    });
    fireEvent.click(screen.getByRole('link', { name: 'website' }));
    await settle();
    expect(error).toHaveBeenCalledWith(refusal);
    expect(screen.getByRole('heading', { level: 1, name: 'Settings' })).toBeTruthy();
  });

  it('open in a new tab in a plain browser', async () => {
    const openTab = vi.spyOn(window, 'open').mockImplementation(() => null);
    resetBrowserBridge();
    store = createSettingsStore();
    render(<SettingsView settingsStore={store} />);
    expect(fireEvent.click(screen.getByRole('link', { name: 'website' }))).toBe(false);
    expect(openTab).toHaveBeenCalledWith(projectHomeUrl, '_blank');
    resetBrowserBridge();
  });
});

describe('breaks that follow you', () => {
  it('offers the longest hold only while something may hold a break', async () => {
    await open({ holdDuringCalls: false, holdDuringFullscreen: false });
    expect(screen.queryByLabelText('Longest Hold (Minutes)')).toBeNull();
    fireEvent.click(switchNamed('Hold Breaks During Calls'));
    await settle();
    expect((screen.getByLabelText('Longest Hold (Minutes)') as HTMLInputElement).value).toBe('30');
  });
});

describe('how a break may end, and when it opens', () => {
  it('starts with every new switch off and the postpone fields hidden, as breaks were before', async () => {
    await open();
    for (const name of ['Strict Breaks', 'Allow Postponing', 'Wait for a Pause in Typing'])
      expect(switchNamed(name).getAttribute('aria-checked')).toBe('false');
    expect(screen.queryByLabelText('Postpone Length (Minutes)')).toBeNull();
    expect(screen.queryByLabelText('Postpones in a Row')).toBeNull();
  });

  it.each<[string, () => void, Partial<GlobalSettings>]>([
    ['Strict Breaks', () => fireEvent.click(switchNamed('Strict Breaks')), { strictBreaks: true }],
    ['Allow Postponing', () => fireEvent.click(switchNamed('Allow Postponing')), { allowPostponing: false }],
    ['Wait for a Pause in Typing', () => fireEvent.click(switchNamed('Wait for a Pause in Typing')), { waitForTypingPause: true }],
    ['a postpone of 10 minutes', () => type('Postpone Length (Minutes)', '10'), { postponeMinutes: 10 }],
    ['an emptied postpone length', () => type('Postpone Length (Minutes)', ''), { postponeMinutes: 5 }],
    ['a postpone of 0 minutes', () => type('Postpone Length (Minutes)', '0'), { postponeMinutes: 5 }],
    ['a postpone of 45 minutes', () => type('Postpone Length (Minutes)', '45'), { postponeMinutes: 30 }],
    ['3 postpones in a row', () => type('Postpones in a Row', '3'), { postponesInARow: 3 }],
    ['0 postpones in a row', () => type('Postpones in a Row', '0'), { postponesInARow: 2 }],
    ['99 postpones in a row', () => type('Postpones in a Row', '99'), { postponesInARow: 10 }],
  ])('%s', async (_control, act, partial) => {
    await open({ allowPostponing: true, selectedMonitorName: 'DP-1' });
    act();
    await settle();
    expect(updates()).toEqual([{ partial }]);
  });

  it('shows the postpone fields with their stored values once postponing is allowed', async () => {
    await open({ postponeMinutes: 12, postponesInARow: 4, selectedMonitorName: 'DP-1' });
    fireEvent.click(switchNamed('Allow Postponing'));
    await settle();
    expect((screen.getByLabelText('Postpone Length (Minutes)') as HTMLInputElement).value).toBe('12');
    expect((screen.getByLabelText('Postpones in a Row') as HTMLInputElement).value).toBe('4');
  });
});

describe("the desktop's own break reminders", () => {
  async function openWith(status: () => unknown) {
    stored = { ...defaultSettings(), selectedMonitorName: 'DP-1' };
    host = installFakeHost({
      'settings.get': () => stored,
      'displays.list': () => [monitorInfo('DP-1')],
      'settings.setTheme': () => null,
      'wellbeing.status': status,
      'wellbeing.openSettings': () => null,
    });
    store = createSettingsStore();
    await store.loadSettings();
    render(<SettingsView settingsStore={store} />);
    await settle();
  }

  it('are told of in one line, whose button opens their panel', async () => {
    await openWith(() => ({ breakRemindersEnabled: true }));
    expect(screen.getByRole('note').textContent).toContain("GNOME's own break reminders are on as well.");
    fireEvent.click(screen.getByRole('button', { name: 'Open Wellbeing Settings' }));
    await settle();
    expect(host!.callsOf('wellbeing.openSettings')).toEqual([{}]);
    expect(updates()).toEqual([]);
  });

  it.each<[string, () => unknown]>([
    ['off', () => ({ breakRemindersEnabled: false })],
    ['unknown', () => {
      throw new Error('no core');
    }],
  ])('say nothing while they are %s', async (_state, status) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await openWith(status);
    expect(screen.queryByRole('note')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Open Wellbeing Settings' })).toBeNull();
  });
});
