import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dispatchBridgeEvent, presetBreaks, type BreakDefinition, type SchedulerStatus } from '../../bridge';
import { createBreakStore, createSchedulerStatus, emptySchedulerStatus, type BreakStore, type SchedulerStatusMirror } from '../../stores';
import { emptyHistory } from '../../history/days';
import { installFakeHost, type FakeHost } from '../../testing/fakeHost';
import { DashboardView } from './DashboardView';

const [water, eyes] = presetBreaks() as [BreakDefinition, BreakDefinition];

let host: FakeHost;
let breakStore: BreakStore;
let schedulerStatus: SchedulerStatusMirror;

const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const publish = (change: Partial<SchedulerStatus>) =>
  act(() => dispatchBridgeEvent('scheduler-status', { status: { ...emptySchedulerStatus, ...change } }));

// A call the test lets the core answer when it chooses, to see what waits for it.
function held() {
  let release: (value: unknown) => void = () => undefined;
  const promise = new Promise((resolve) => (release = resolve));
  return { answer: () => promise, release };
}

async function show(breaks: BreakDefinition[] = presetBreaks()) {
  host.answer('breaks.list', () => breaks);
  await breakStore.loadBreaks();
  render(<DashboardView breakStore={breakStore} schedulerStatus={schedulerStatus} />);
}

const card = (name: string) => screen.getByRole('article', { name });
const countdown = () => screen.getByRole('timer').textContent;
const nextBreakCard = () => screen.getByText('Your next break is in').parentElement!;
// What the page last said to a screen reader, once its live region has taken the text.
async function announced() {
  await act(() => new Promise((resolve) => setTimeout(resolve, 150)));
  return document.querySelector('[data-testid="announcer"]')?.textContent;
}

beforeEach(() => {
  host = installFakeHost({
    'scheduler.pause': () => null,
    'scheduler.resume': () => null,
    'history.days': () => emptyHistory('2025-12-17'),
  });
  breakStore = createBreakStore();
  schedulerStatus = createSchedulerStatus();
});

afterEach(() => {
  cleanup();
  breakStore.dispose();
  schedulerStatus.dispose();
  host.remove();
  vi.useRealTimers();
});

describe('greeting', () => {
  it.each([
    [11, 59, 'Good morning'],
    [12, 0, 'Good afternoon'],
    [17, 0, 'Good evening'],
  ])('at %s:%s local time reads %s', async (hour, minute, text) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2025, 0, 6, hour, minute));
    await show();
    const heading = screen.getByRole('heading', { level: 1 });
    expect(heading.textContent).toBe(text);
    // The wave is a drawing, which needs no emoji font, and no character of the heading.
    expect(heading.querySelector('svg.dashboard__wave')).not.toBeNull();
    expect(screen.getByText('Here is your wellness summary for today.')).toBeTruthy();
  });

  it('greets anew when the hour turns while the scheduler ticks', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2025, 0, 6, 11, 59, 59));
    await show();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Good morning');
    vi.setSystemTime(new Date(2025, 0, 6, 12, 0, 0));
    publish({ nextBreak: eyes, remainingSeconds: 100 });
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Good afternoon');
  });
});

describe('next break', () => {
  it('counts down to the next break with its icon and name', async () => {
    await show();
    publish({ nextBreak: eyes, remainingSeconds: 3725.6 });
    expect(countdown()).toBe('1h 02m 05s');
    expect(within(nextBreakCard()).getByText('Eye Rest')).toBeTruthy();
    expect(nextBreakCard().querySelector('svg.lucide-eye')).not.toBeNull();

    publish({ nextBreak: eyes, remainingSeconds: 0 });
    expect(countdown()).toBe('00:00');
  });

  it('says when the next break is held or was counted while away', async () => {
    await show();
    const note = () => screen.getByTestId('follow-note').textContent;
    publish({ nextBreak: eyes, remainingSeconds: 0, heldFor: 'call' });
    expect(note()).toBe('Waiting for your call to end');
    publish({ nextBreak: eyes, remainingSeconds: 1800, countedWhileAway: true });
    expect(note()).toBe('Counted while you were away');
    publish({ nextBreak: eyes, remainingSeconds: 1800 });
    expect(note()).toBe('');
  });

  it('draws no icon for a key outside the set', async () => {
    await show();
    publish({ nextBreak: { ...eyes, icon: 'Rocket' }, remainingSeconds: 10 });
    expect(within(nextBreakCard()).getByText('Eye Rest')).toBeTruthy();
    expect(nextBreakCard().querySelector('svg')).toBeNull();
  });

  it('says that nothing is scheduled when no break has a due time', async () => {
    await show();
    publish({ nextBreak: null, remainingSeconds: null });
    expect(countdown()).toBe('--:--');
    expect(screen.getByText('No active breaks scheduled.')).toBeTruthy();
  });

  it('shows only PAUSED while paused', async () => {
    await show();
    publish({ nextBreak: eyes, remainingSeconds: 300, isPaused: true });
    expect(countdown()).toBe('PAUSED');
    expect(within(nextBreakCard()).queryByText('Eye Rest')).toBeNull();
    expect(screen.queryByText('No active breaks scheduled.')).toBeNull();

    publish({ nextBreak: null, remainingSeconds: null, isPaused: true });
    expect(screen.queryByText('No active breaks scheduled.')).toBeNull();
  });

  it('pauses without an end and resumes, following the core\'s status', async () => {
    await show();
    fireEvent.click(screen.getByRole('button', { name: 'Pause All' }));
    await settle();
    expect(host.callsOf('scheduler.pause')).toEqual([{}]);
    expect(screen.getByRole('button', { name: 'Pause All' })).toBeTruthy();

    publish({ isPaused: true });
    fireEvent.click(screen.getByRole('button', { name: 'Resume' }));
    await settle();
    expect(host.callsOf('scheduler.resume')).toHaveLength(1);
    expect(screen.queryByRole('button', { name: 'Pause All' })).toBeNull();
  });
});

describe('break schedule', () => {
  it('says it is loading until the list is there', async () => {
    host.answer('breaks.list', () => new Promise(() => undefined));
    void breakStore.loadBreaks();
    render(<DashboardView breakStore={breakStore} schedulerStatus={schedulerStatus} />);
    expect(screen.getByText('Loading schedule...')).toBeTruthy();
    expect(screen.queryAllByRole('article')).toEqual([]);
  });

  it('shows one card per break in list order with its texts, state and switch', async () => {
    await show([water, { ...eyes, description: '', durationSeconds: 90, enabled: false }]);
    expect(screen.getAllByRole('article').map((item) => item.getAttribute('data-break-id'))).toEqual(['water-break', 'eye-rest']);

    const first = within(card('Water Break'));
    expect(first.getByText('Time to hydrate! Grab a glass of water.')).toBeTruthy();
    expect(first.getByText('Every 45m • 2m')).toBeTruthy();
    expect(first.getByText('On')).toBeTruthy();
    expect(first.getByRole('switch', { name: 'Water Break' }).getAttribute('aria-checked')).toBe('true');
    // The switch carries the break's interval and duration for a screen reader, both as paragraphs.
    const firstSwitch = first.getByRole('switch', { name: 'Water Break' });
    expect(document.getElementById(firstSwitch.getAttribute('aria-describedby') ?? '')?.textContent).toBe('Every 45m • 2m');
    expect(first.getByText('Every 45m • 2m').tagName).toBe('P');
    expect(first.getByText('On').tagName).toBe('P');

    const second = within(card('Eye Rest'));
    expect(second.getByText('No description provided.')).toBeTruthy();
    expect(second.getByText('Every 30m • 1m 30s')).toBeTruthy();
    expect(second.getByText('Off')).toBeTruthy();
    expect(second.getByRole('switch', { name: 'Eye Rest' }).getAttribute('aria-checked')).toBe('false');
  });

  it('draws the cup for a key outside the set', async () => {
    await show([{ ...water, icon: 'Rocket' }]);
    expect(card('Water Break').querySelector('svg.lucide-coffee')).not.toBeNull();
  });

  it('with no breaks says how to begin and offers to add one, but no pause', async () => {
    await show([]);
    expect(screen.getByText('No breaks yet. Add one to start your routine.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Pause All' })).toBeNull();
    const [, emptyStateAdd] = screen.getAllByRole('button', { name: 'Add Break' });
    fireEvent.click(emptyStateAdd!);
    expect(screen.getByRole('dialog', { name: 'Add New Break' })).toBeTruthy();
  });

  it('offers the pause only while a break is on, and the resume whenever paused', async () => {
    await show(presetBreaks().map((definition) => ({ ...definition, enabled: false })));
    expect(screen.queryByRole('button', { name: 'Pause All' })).toBeNull();
    expect(screen.queryByText('No breaks yet. Add one to start your routine.')).toBeNull();
    await publish({ isPaused: true });
    expect(screen.getByRole('button', { name: 'Resume' })).toBeTruthy();
    await publish({ isPaused: false });
    host.answer('breaks.toggle', () => presetBreaks().map((item) => ({ ...item, enabled: item.id === 'water-break' })));
    fireEvent.click(within(card('Water Break')).getByRole('switch'));
    await settle();
    expect(screen.getByRole('button', { name: 'Pause All' })).toBeTruthy();
  });

  it('switches a break on and off', async () => {
    await show();
    host.answer('breaks.toggle', () => presetBreaks().map((item) => (item.id === 'eye-rest' ? { ...item, enabled: false } : item)));
    fireEvent.click(within(card('Eye Rest')).getByRole('switch'));
    await settle();
    expect(host.callsOf('breaks.toggle')).toEqual([{ id: 'eye-rest' }]);
    expect(within(card('Eye Rest')).getByText('Off')).toBeTruthy();
  });
});

describe('dialogs', () => {
  it('adds a break and closes once the store has it', async () => {
    await show();
    const adding = held();
    host.answer('breaks.add', adding.answer);
    fireEvent.click(screen.getByRole('button', { name: 'Add Break' }));
    const dialog = screen.getByRole('dialog', { name: 'Add New Break' });
    expect(within(dialog).getByText('Configure a new wellness break schedule.')).toBeTruthy();

    fireEvent.input(within(dialog).getByLabelText('Break Name'), { target: { value: 'Tea' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Add Break' }));
    await settle();
    const [{ definition }] = host.callsOf('breaks.add') as [{ definition: BreakDefinition }];
    expect(definition).toMatchObject({ name: 'Tea', intervalMinutes: 45, durationSeconds: 300 });
    expect(screen.getByRole('dialog')).toBeTruthy();

    expect(await announced()).not.toBe('Tea added.');

    adding.release([...presetBreaks(), definition]);
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(card('Tea')).toBeTruthy();
    expect(await announced()).toBe('Tea added.');
  });

  it('starts a fresh form after a cancelled add', async () => {
    await show();
    host.answer('breaks.add', ({ definition }) => [definition]);
    fireEvent.click(screen.getByRole('button', { name: 'Add Break' }));
    fireEvent.input(screen.getByLabelText('Break Name'), { target: { value: 'Draft' } });
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Add Break' }));
    expect((screen.getByLabelText('Break Name') as HTMLInputElement).value).toBe('');
  });

  it('gives each add form a new id', async () => {
    await show();
    host.answer('breaks.add', ({ definition }) => [definition]);
    const addOne = async (name: string) => {
      fireEvent.click(screen.getAllByRole('button', { name: 'Add Break' })[0]!);
      fireEvent.input(screen.getByLabelText('Break Name'), { target: { value: name } });
      fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Add Break' }));
      await settle();
    };
    await addOne('One');
    await addOne('Two');
    const ids = (host.callsOf('breaks.add') as Array<{ definition: BreakDefinition }>).map((call) => call.definition.id);
    expect(ids).toHaveLength(2);
    expect(ids[0]).not.toBe(ids[1]);
  });

  it('edits a break and closes once the store has the change', async () => {
    await show();
    const updating = held();
    host.answer('breaks.update', updating.answer);
    fireEvent.click(within(card('Eye Rest')).getByRole('button', { name: 'Edit' }));
    const dialog = screen.getByRole('dialog', { name: 'Edit Break' });
    expect(within(dialog).getByText('Update your existing schedule.')).toBeTruthy();
    expect((within(dialog).getByLabelText('Break Name') as HTMLInputElement).value).toBe('Eye Rest');

    fireEvent.input(within(dialog).getByLabelText('Interval (minutes)'), { target: { value: '20' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save Changes' }));
    await settle();
    expect(host.callsOf('breaks.update')).toEqual([{ id: 'eye-rest', partial: { ...eyes, intervalMinutes: 20 } }]);
    expect(screen.getByRole('dialog')).toBeTruthy();

    updating.release(presetBreaks());
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('keeps the dialog open and says so when the core refuses a change, with the list as it was', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await show();
    const refuse = () => {
      throw new Error('refused');
    };
    host.answer('breaks.update', refuse);
    host.answer('breaks.delete', refuse);
    fireEvent.click(within(card('Eye Rest')).getByRole('button', { name: 'Edit' }));
    const dialog = screen.getByRole('dialog', { name: 'Edit Break' });
    fireEvent.input(within(dialog).getByLabelText('Break Name'), { target: { value: 'Eyes' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Save Changes' }));
    await settle();
    expect(within(screen.getByRole('dialog', { name: 'Edit Break' })).getByRole('alert').textContent).toBe(
      'The change could not be saved, so nothing was changed. Please try again.',
    );
    expect((within(dialog).getByLabelText('Break Name') as HTMLInputElement).value).toBe('Eyes');
    expect(breakStore.breaks).toEqual(presetBreaks());

    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(card('Eye Rest')).toBeTruthy();

    fireEvent.click(within(card('Walking Break')).getByRole('button', { name: 'Delete' }));
    expect(within(screen.getByRole('dialog')).queryByRole('alert')).toBeNull();
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Delete' }));
    await settle();
    expect(within(screen.getByRole('dialog', { name: 'Delete Schedule' })).getByRole('alert')).toBeTruthy();
    expect(card('Walking Break')).toBeTruthy();
  });

  it('closes the edit dialog on Escape without a change', async () => {
    await show();
    fireEvent.click(within(card('Water Break')).getByRole('button', { name: 'Edit' }));
    fireEvent.input(screen.getByLabelText('Break Name'), { target: { value: 'Juice' } });
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(host.callsOf('breaks.update')).toEqual([]);
    expect(card('Water Break')).toBeTruthy();
  });

  it('asks before deleting, and closes once the store has deleted', async () => {
    await show();
    const deleting = held();
    host.answer('breaks.delete', deleting.answer);
    fireEvent.click(within(card('Walking Break')).getByRole('button', { name: 'Delete' }));
    const dialog = screen.getByRole('dialog', { name: 'Delete Schedule' });
    expect(within(dialog).getByText('Are you sure you want to delete this schedule?')).toBeTruthy();
    const warning = within(dialog).getByText(/This action cannot be undone/);
    expect(warning.textContent).toBe('This action cannot be undone. This will permanently delete the Walking Break schedule.');
    expect(warning.querySelector('strong')?.textContent).toBe('Walking Break');

    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(host.callsOf('breaks.delete')).toEqual([]);

    fireEvent.click(within(card('Walking Break')).getByRole('button', { name: 'Delete' }));
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Delete' }));
    await settle();
    expect(host.callsOf('breaks.delete')).toEqual([{ id: 'walking-break' }]);
    expect(screen.getByRole('dialog')).toBeTruthy();

    deleting.release(presetBreaks().filter((item) => item.id !== 'walking-break'));
    await settle();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.queryByRole('article', { name: 'Walking Break' })).toBeNull();
    expect(await announced()).toBe('Walking Break deleted.');
  });
});
