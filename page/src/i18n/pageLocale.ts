// The language and the formats of the desktop, as the window server hands them to the page
// before any script runs (window.__CALMORA_LOCALE__). Without it (the page in a browser, or the
// tests) the page is in English with its own formats, as it always was.
import { setCatalogue, type CompiledCatalogue } from './catalogue';

export interface HostLocale {
  // GLib's list for the messages, most wanted first ("de_DE.UTF-8", "de_DE", "de", "C").
  languages: string[];
  // The C library's name of the time locale (LC_TIME), e.g. "en_GB.UTF-8".
  timeLocale: string;
  // 0 Sunday … 6 Saturday, from the time locale.
  firstWeekday: number;
  // The catalogue the window server chose from the languages; null for English.
  catalogue: CompiledCatalogue | null;
}

declare global {
  interface Window {
    __CALMORA_LOCALE__?: HostLocale;
  }
}

export interface PageLocale {
  // The language of the texts shown, as a BCP 47 tag, for <html lang>.
  lang: string;
  dir: 'ltr' | 'rtl';
  // The tag dates, times and numbers are formatted for; null keeps the page's own formats.
  formatTag: string | null;
  firstWeekday: number | null;
}

const englishLocale: PageLocale = { lang: 'en', dir: 'ltr', formatTag: null, firstWeekday: null };
let current: PageLocale = englishLocale;

const rightToLeftLanguages = new Set(['ar', 'he', 'fa', 'ur', 'ps', 'yi', 'dv', 'ckb', 'sd', 'ug']);

// "de_DE.UTF-8@euro" → "de-DE"; nothing for the C and POSIX locales or a name that is no tag.
export function tagOfLocaleName(name: string): string | null {
  const bare = name.replace(/[.@].*$/, '');
  if (bare === '' || bare === 'C' || bare === 'POSIX') return null;
  const tag = bare.replace(/_/g, '-');
  try {
    return Intl.getCanonicalLocales(tag)[0] ?? null;
  } catch {
    return null;
  }
}

export function directionOf(tag: string): 'ltr' | 'rtl' {
  return rightToLeftLanguages.has(tag.split('-')[0].toLowerCase()) ? 'rtl' : 'ltr';
}

export function resolvePageLocale(host: HostLocale | undefined): PageLocale {
  if (host === undefined) return englishLocale;
  const catalogueTag = host.catalogue === null ? null : tagOfLocaleName(host.catalogue.language);
  const lang = catalogueTag ?? 'en';
  const firstWeekday =
    Number.isInteger(host.firstWeekday) && host.firstWeekday >= 0 && host.firstWeekday <= 6 ? host.firstWeekday : null;
  return { lang, dir: directionOf(lang), formatTag: tagOfLocaleName(host.timeLocale), firstWeekday };
}

// Called once, before the first render.
export function applyHostLocale(host: HostLocale | undefined, root: HTMLElement = document.documentElement): void {
  current = resolvePageLocale(host);
  setCatalogue(host?.catalogue ?? null);
  root.lang = current.lang;
  root.dir = current.dir;
}

export function pageLocale(): PageLocale {
  return current;
}
