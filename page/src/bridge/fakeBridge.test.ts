import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createFakeBridge } from './fakeBridge';
import { onEvent } from './events';
import { presetBreaks } from './defaults';
import type { BreakDefinition, GlobalSettings } from './types';

const settingsKey = 'calmora_global_settings_v1';
const breaksKey = 'calmora_breaks_v1';
const systemZone = Intl.DateTimeFormat().resolvedOptions().timeZone;

const stored = (key: string) => JSON.parse(localStorage.getItem(key) ?? 'null');

beforeEach(() => localStorage.clear());
afterEach(() => localStorage.clear());

describe('settings in the browser', () => {
  it('answers the defaults with the system zone and stores nothing until the first change', async () => {
    const settings = await createFakeBridge().call('settings.get');
    expect(settings.defaultSkipLockDuration).toBe(60);
    expect(settings.soundType).toBe('chime');
    expect(settings.workingHours).toEqual({ activeDays: [1, 2, 3, 4, 5], startTime: '09:00', endTime: '18:00', timezone: systemZone });
    expect(localStorage.getItem(settingsKey)).toBeNull();
  });

  it('lays a stored record over the defaults, replacing working hours whole', async () => {
    const workingHours = { activeDays: [0], startTime: '08:00', endTime: '12:00' };
    localStorage.setItem(settingsKey, JSON.stringify({ soundVolume: 80, workingHours, extra: 'kept' }));
    const settings = (await createFakeBridge().call('settings.get')) as GlobalSettings & { extra?: string };
    expect(settings.soundVolume).toBe(80);
    expect(settings.idleBehavior).toBe('postpone');
    expect(settings.workingHours).toEqual(workingHours);
    expect(settings.extra).toBe('kept');
  });

  it('stores an update and tells every page', async () => {
    const changed = vi.fn();
    const stop = onEvent('settings-changed', changed);
    const settings = await createFakeBridge().call('settings.update', { partial: { reducedMotion: true } });
    stop();
    expect(settings.reducedMotion).toBe(true);
    expect(stored(settingsKey).reducedMotion).toBe(true);
    expect(changed).toHaveBeenCalledWith({ settings });
  });
});

describe('breaks in the browser', () => {
  it.each([
    ['nothing is stored', undefined],
    ['an empty list is stored', []],
  ])('seeds and stores the presets when %s', async (_case, value) => {
    if (value !== undefined) localStorage.setItem(breaksKey, JSON.stringify(value));
    const breaks = await createFakeBridge().call('breaks.list');
    expect(breaks.map((item) => item.id)).toEqual(['water-break', 'eye-rest', 'walking-break', 'stretch-break']);
    expect(stored(breaksKey)).toEqual(breaks);
  });

  it('keeps a stored list as it is, a record without a skip lock included', async () => {
    const { skipAfterSeconds: _dropped, ...withoutLock } = presetBreaks()[1]!;
    localStorage.setItem(breaksKey, JSON.stringify([withoutLock]));
    expect(await createFakeBridge().call('breaks.list')).toEqual([withoutLock]);
  });

  it('changes the list in place, stores it and tells every page', async () => {
    const bridge = createFakeBridge();
    const changed = vi.fn();
    const stop = onEvent('breaks-changed', changed);
    const added: BreakDefinition = { ...presetBreaks()[0]!, id: 'mine', name: 'Mine' };

    await bridge.call('breaks.add', { definition: added });
    await bridge.call('breaks.update', { id: 'eye-rest', partial: { name: 'Eyes' } });
    await bridge.call('breaks.toggle', { id: 'walking-break' });
    const breaks = await bridge.call('breaks.delete', { id: 'water-break' });
    stop();

    expect(breaks.map((item) => [item.id, item.name, item.enabled])).toEqual([
      ['eye-rest', 'Eyes', true],
      ['walking-break', 'Walking Break', false],
      ['stretch-break', 'Stretch Break', true],
      ['mine', 'Mine', true],
    ]);
    expect(stored(breaksKey)).toEqual(breaks);
    expect(changed).toHaveBeenCalledTimes(4);
    expect(changed).toHaveBeenLastCalledWith({ breaks });
  });
});

describe('other operations in the browser', () => {
  it('closes the browser window for window.close', async () => {
    const close = vi.spyOn(window, 'close').mockImplementation(() => undefined);
    await createFakeBridge().call('window.close');
    expect(close).toHaveBeenCalledTimes(1);
  });

  it('pauses and resumes without scheduling anything', async () => {
    const bridge = createFakeBridge();
    await bridge.call('scheduler.pause', {});
    expect(await bridge.call('scheduler.status')).toMatchObject({ isPaused: true, pauseExpiration: null, nextBreak: null });
    await bridge.call('scheduler.resume');
    expect(await bridge.call('scheduler.status')).toMatchObject({ isPaused: false });
  });

  it('rejects an unknown operation', async () => {
    await expect(createFakeBridge().call('no.such' as 'quit_app')).rejects.toThrow('Unknown operation: no.such');
  });
});
