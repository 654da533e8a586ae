import { cleanup, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { compileCatalogue, readCatalogue } from '../../i18n/compileCatalogues.mjs';
import { dayAndTime } from '../clock/dayAndTime';
import { formatCountdown } from '../main/dashboard/texts';
import { todaySummary } from '../main/dashboard/weekHistory';
import { trayStatusText } from '../tray/trayStatus';
import { fill, t, tn, type CompiledCatalogue } from './catalogue';
import { timeOfDayText, usesTwelveHours, weekdayText, weekdaysInOrder } from './formats';
import { applyHostLocale, pageLocale, resolvePageLocale, tagOfLocaleName, type HostLocale } from './pageLocale';
import { pluralRule } from './pluralForms';
import { tx } from './withElements';

const shipped = (language: string) => compileCatalogue(language, readCatalogue(language)) as CompiledCatalogue;

function host(language: string, catalogue: CompiledCatalogue | null, firstWeekday = 1): HostLocale {
  return { languages: [`${language}.UTF-8`, language, 'C'], timeLocale: `${language}.UTF-8`, firstWeekday, catalogue };
}

afterEach(() => {
  cleanup();
  applyHostLocale(undefined);
});

describe('plural rules', () => {
  const polish = 'n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2';
  const arabic = 'n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5';
  it.each([
    ['n != 1', [0, 1, 2, 5], [1, 0, 1, 1]],
    ['0', [0, 1, 7], [0, 0, 0]],
    ['(n > 1)', [0, 1, 2], [0, 0, 1]],
    [polish, [1, 2, 4, 5, 12, 22, 25, 112], [0, 1, 1, 2, 2, 1, 2, 2]],
    [arabic, [0, 1, 2, 3, 10, 11, 99, 100, 102, 111], [0, 1, 2, 3, 3, 4, 4, 5, 5, 4]],
  ])('%s', (expression, numbers, forms) => {
    const rule = pluralRule(expression);
    expect(numbers.map(rule)).toEqual(forms);
  });

  it.each(['n = 1', 'alert(1)', 'n ? 1', '(n != 1', 'n != 1)', ''])('refuses %j, which is no gettext expression', (expression) => {
    expect(() => pluralRule(expression)).toThrow();
  });
});

describe('texts', () => {
  const german: CompiledCatalogue = {
    language: 'de',
    pluralForms: 'nplurals=2; plural=(n != 1);',
    messages: { '{name} added.': '{name} hinzugefügt.', '{count} min': ['{count} Minute', '{count} Minuten'], Empty: '' },
  };

  it('are English without a catalogue, and translated with one; a missing or empty message stays English', () => {
    expect(t('{name} added.', { name: 'Tee' })).toBe('Tee added.');
    expect([1, 2].map((n) => tn('{count} min', '{count} mins', n))).toEqual(['1 min', '2 mins']);
    applyHostLocale(host('de_DE', german));
    expect(t('{name} added.', { name: 'Tee' })).toBe('Tee hinzugefügt.');
    expect([1, 2].map((n) => tn('{count} min', '{count} mins', n))).toEqual(['1 Minute', '2 Minuten']);
    expect(t('Not in the catalogue')).toBe('Not in the catalogue');
    expect(t('Empty')).toBe('Empty');
  });

  it('keep a placeholder without a value as written, and replace each one only once', () => {
    expect(fill('{a} and {b}', { a: '{b}' })).toBe('{b} and {b}');
    expect(fill('{a} {a}', { a: 1 })).toBe('1 1');
  });

  it('put elements where the translation places them', () => {
    applyHostLocale(host('de_DE', { ...german, messages: { 'Delete {name}?': '{name} löschen?' } }));
    render(<p data-testid="sentence">{tx('Delete {name}?', { name: <strong>Tee</strong> })}</p>);
    const sentence = screen.getByTestId('sentence');
    expect(sentence.textContent).toBe('Tee löschen?');
    expect(sentence.firstElementChild?.tagName).toBe('STRONG');
  });

  it('fall back to English for a catalogue whose plural rule cannot be read', () => {
    applyHostLocale(host('de_DE', { ...german, pluralForms: 'nplurals=2; plural=n ==;' }));
    expect(t('{name} added.', { name: 'Tee' })).toBe('Tee added.');
  });
});

describe('the page locale', () => {
  it.each([
    ['de_DE.UTF-8', 'de-DE'],
    ['sr_RS.UTF-8@latin', 'sr-RS'],
    ['pt_BR', 'pt-BR'],
    ['C', null],
    ['POSIX', null],
    ['C.UTF-8', null],
    ['', null],
    ['not a locale!', null],
  ])('reads %j as %j', (name, tag) => {
    expect(tagOfLocaleName(name)).toBe(tag);
  });

  it('sets lang and dir from the catalogue shown, and formats from the time locale', () => {
    applyHostLocale(host('ar_EG', shipped('ar'), 6));
    expect(document.documentElement.lang).toBe('ar');
    expect(document.documentElement.dir).toBe('rtl');
    expect(pageLocale()).toMatchObject({ formatTag: 'ar-EG', firstWeekday: 6 });
    // A language without a catalogue shows English texts, laid out left to right, in its formats.
    applyHostLocale(host('fr_FR', null));
    expect(document.documentElement.lang).toBe('en');
    expect(document.documentElement.dir).toBe('ltr');
    expect(resolvePageLocale({ ...host('fr_FR', null), firstWeekday: 9 }).firstWeekday).toBeNull();
    applyHostLocale(undefined);
    expect([document.documentElement.lang, document.documentElement.dir]).toEqual(['en', 'ltr']);
  });
});

describe('formats', () => {
  it('keep the page\'s own English forms without a locale', () => {
    expect([weekdayText(1, 'long'), weekdayText(1, 'short'), weekdayText(1, 'narrow')]).toEqual(['Monday', 'Mon', 'M']);
    expect(weekdaysInOrder()).toEqual([0, 1, 2, 3, 4, 5, 6]);
    expect(timeOfDayText(new Date(2025, 0, 6, 14, 5))).toBe('14:05');
    expect(usesTwelveHours()).toBe(false);
  });

  it('follow the locale: its weekday names, first weekday and clock', () => {
    expect(weekdayText(1, 'long', 'de-DE')).toBe('Montag');
    expect(weekdaysInOrder(1)).toEqual([1, 2, 3, 4, 5, 6, 0]);
    expect(usesTwelveHours('en-US')).toBe(true);
    expect(usesTwelveHours('de-DE')).toBe(false);
    expect(timeOfDayText(new Date(2025, 0, 6, 14, 5), 'de-DE')).toBe('14:05');
  });
});

describe('the shipped catalogues on the page', () => {
  // 2025-01-06 is a Monday.
  const now = new Date(2025, 0, 6, 9, 0).getTime();

  it('German: texts, plural forms and dates', () => {
    applyHostLocale(host('de_DE', shipped('de')));
    expect(todaySummary(1, 0)).toBe('1 von 1 Pause heute gemacht');
    expect(todaySummary(2, 1)).toBe('2 von 3 Pausen heute gemacht');
    expect(trayStatusText({ isPaused: true, nextBreak: null, remainingSeconds: null, pauseExpiration: null })).toBe('Angehalten');
    expect(dayAndTime(new Date(2025, 0, 7, 14, 30).getTime(), now)).toBe('morgen 14:30');
    expect(dayAndTime(new Date(2025, 0, 9, 14, 30).getTime(), now)).toBe('Donnerstag 14:30');
    expect(formatCountdown(3725)).toBe('1 Std. 02 Min. 05 Sek.');
  });

  it('Arabic: all six plural forms', () => {
    applyHostLocale(host('ar_EG', shipped('ar')));
    const minutes = (count: number) => tn('{count} min', '{count} min', count);
    expect([0, 1, 2, 3, 11, 100].map(minutes)).toEqual([
      '0 دقيقة',
      'دقيقة واحدة',
      'دقيقتان',
      '3 دقائق',
      '11 دقيقة',
      '100 دقيقة',
    ]);
  });
});
