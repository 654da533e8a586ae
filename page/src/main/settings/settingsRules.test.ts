import { describe, expect, it } from 'vitest';
import { monitorInfo } from '../../testing/monitors';
import {
  effectiveTimeZone,
  idleThresholdMinutes,
  longestHoldMinutes,
  monitorOptions,
  skipLockSeconds,
  timeZoneNames,
  toggleActiveDay,
  utcOffsetText,
  zoneOptions,
} from './settingsRules';
import { typeAheadMatch } from '../../kit/Select/listNavigation';

describe('typed numbers', () => {
  it.each([
    [null, 0],
    [90, 90],
    [0, 0],
    [-5, 0],
    [86400, 86400],
    [1e12, 86400],
  ])('stores a typed skip lock of %j as %i seconds', (typed, seconds) => {
    expect(skipLockSeconds(typed)).toBe(seconds);
  });

  it.each([
    [null, 5],
    [0, 5],
    [75, 75],
    [1, 1],
    [-3, 5],
  ])('stores a typed idle threshold of %j as %i minutes', (typed, minutes) => {
    expect(idleThresholdMinutes(typed)).toBe(minutes);
  });

  it.each([
    [null, 30],
    [0, 30],
    [-4, 30],
    [1, 1],
    [240, 240],
    [241, 240],
    [999, 240],
  ])('stores a typed longest hold of %j as %i minutes', (typed, minutes) => {
    expect(longestHoldMinutes(typed)).toBe(minutes);
  });
});

describe('monitor choices', () => {
  it('names each display, calling an unnamed one by its position from 1', () => {
    expect(monitorOptions([monitorInfo('DP-1', 2560, 1440), monitorInfo('', 1920, 1080), monitorInfo('HDMI-1', 1280, 1024)])).toEqual([
      { value: 'DP-1', label: 'DP-1 (2560x1440)' },
      { value: 'Monitor 2', label: 'Monitor 2 (1920x1080)' },
      { value: 'HDMI-1', label: 'HDMI-1 (1280x1024)' },
    ]);
  });

  it('adds the model to the label where the desktop tells it, keeping the name as the value', () => {
    expect(monitorOptions([{ ...monitorInfo('HEADLESS-2', 1920, 1080), model: 'DELL U2720Q' }])).toEqual([
      { value: 'HEADLESS-2', label: 'HEADLESS-2 – DELL U2720Q (1920x1080)' },
    ]);
  });

  it('offers only a disabled placeholder until the displays are known', () => {
    expect(monitorOptions([])).toEqual([{ value: '', label: 'Loading monitors...', disabled: true }]);
  });
});

describe('time zones', () => {
  it('shows the system zone while none is stored', () => {
    expect(effectiveTimeZone({ activeDays: [], startTime: '09:00', endTime: '18:00' }, 'Europe/Berlin')).toBe('Europe/Berlin');
    expect(effectiveTimeZone({ activeDays: [], startTime: '09:00', endTime: '18:00', timezone: '' }, 'Europe/Berlin')).toBe('Europe/Berlin');
    expect(effectiveTimeZone({ activeDays: [], startTime: '09:00', endTime: '18:00', timezone: 'Asia/Tokyo' }, 'Europe/Berlin')).toBe('Asia/Tokyo');
  });

  it('lists the supported zones in ascending order, with the zone on show among them', () => {
    expect(timeZoneNames('Europe/Berlin', 'UTC', ['Pacific/Auckland', 'America/New_York', 'Europe/Berlin'])).toEqual([
      'America/New_York',
      'Europe/Berlin',
      'Pacific/Auckland',
    ]);
    // Engines leave "UTC" out of their list; the field must still be able to show it.
    expect(timeZoneNames('UTC', 'UTC', ['Pacific/Auckland', 'America/New_York'])).toEqual(['America/New_York', 'Pacific/Auckland', 'UTC']);
  });

  it('offers the system zone alone where the system has no list', () => {
    expect(timeZoneNames('Europe/Berlin', 'Europe/Berlin', null)).toEqual(['Europe/Berlin']);
  });

  it('lists what the page\'s own date formatting supports', () => {
    const names = timeZoneNames('Europe/Berlin');
    expect(names.length).toBeGreaterThan(100);
    expect(names).toEqual([...names].sort());
    expect(names).toContain('America/New_York');
  });
});

describe('working days', () => {
  it.each([
    [[1, 2, 3, 4, 5], 0, [0, 1, 2, 3, 4, 5]],
    [[1, 2, 3, 4, 5], 3, [1, 2, 4, 5]],
    [[6, 1], 3, [1, 3, 6]],
    [[2], 2, []],
  ])('toggles in %j day %i to %j', (days, day, expected) => {
    expect(toggleActiveDay(days, day)).toEqual(expected);
  });
});

describe('time-zone options', () => {
  it.each([
    [0, 'UTC+00:00'],
    [330, 'UTC+05:30'],
    [-210, 'UTC-03:30'],
    [-600, 'UTC-10:00'],
    [840, 'UTC+14:00'],
  ])('%s minutes read %s', (minutes, text) => {
    expect(utcOffsetText(minutes)).toBe(text);
  });

  const listed = [
    { name: 'America/Argentina/Buenos_Aires', offsetMinutes: -180 },
    { name: 'Asia/Kolkata', offsetMinutes: 330 },
    { name: 'Europe/Kyiv', offsetMinutes: 120 },
    { name: 'UTC', offsetMinutes: 0 },
  ];
  const summer = Date.UTC(2025, 6, 15, 12);

  it('label the core\'s zones with their offsets, found by city too, and keep an older stored name', () => {
    const options = zoneOptions('Asia/Calcutta', listed, summer, () => ['Never/Used']);
    expect(options.map((option) => option.value)).toEqual([
      'America/Argentina/Buenos_Aires',
      'Asia/Calcutta',
      'Asia/Kolkata',
      'Europe/Kyiv',
      'UTC',
    ]);
    expect(options[0]).toEqual({ value: 'America/Argentina/Buenos_Aires', label: 'America/Argentina/Buenos_Aires (UTC-03:00)', searchWords: ['Buenos Aires'] });
    expect(options[2]!.label).toBe('Asia/Kolkata (UTC+05:30)');
    expect(options[4]).toEqual({ value: 'UTC', label: 'UTC (UTC+00:00)', searchWords: [] });
    // Typing a city finds its zone.
    expect(options[typeAheadMatch(options, -1, 'buenos')]!.value).toBe('America/Argentina/Buenos_Aires');
    expect(options[typeAheadMatch(options, -1, 'kyi')]!.value).toBe('Europe/Kyiv');
  });

  it('fall back to the page\'s own zones where the core lists none', () => {
    const options = zoneOptions('Europe/Berlin', [], summer, () => ['Asia/Tokyo', 'Europe/Berlin']);
    expect(options.map((option) => option.value)).toEqual(['Asia/Tokyo', 'Europe/Berlin']);
    expect(options[1]!.label).toMatch(/^Europe\/Berlin( \(UTC\+02:00\))?$/);
  });
});
