// The page's texts in the user's language. English is the source: a text without a translation
// (no catalogue, or a message the catalogue lacks) shows as written in the code.
//
// Marking a text: wrap it in t('...') where it is shown, tn('one ...', '{count} ...', count) for
// a text that depends on a number, or N_('...') for a text kept in a table and passed to t()
// later. `npm run pot` (or po/update-pot.sh) then writes it into po/calmora.pot.
import { pluralRule, readPluralForms, type PluralRule } from './pluralForms';

// What the build compiles each po/<language>.po into: a message's key is its msgid, or
// "context\u0004msgid"; a plural message holds one text per plural form.
export interface CompiledCatalogue {
  language: string;
  pluralForms: string;
  messages: Record<string, string | string[]>;
}

export type Values = Record<string, string | number>;

interface ActiveCatalogue {
  messages: Record<string, string | string[]>;
  plural: PluralRule;
}

const englishPlural: PluralRule = (n) => (n === 1 ? 0 : 1);
let active: ActiveCatalogue | null = null;

// A catalogue whose plural rule cannot be read is not used at all: half a language is worse
// than English throughout.
export function setCatalogue(catalogue: CompiledCatalogue | null): void {
  if (catalogue === null) {
    active = null;
    return;
  }
  try {
    const { expression } = readPluralForms(catalogue.pluralForms);
    active = { messages: catalogue.messages, plural: pluralRule(expression) };
  } catch {
    active = null;
  }
}

// "{name}" is replaced by values.name; a placeholder without a value stays as written, so a
// fault shows rather than vanishing.
export function fill(text: string, values?: Values): string {
  if (values === undefined) return text;
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole,
  );
}

function lookup(key: string): string | string[] | undefined {
  return active === null ? undefined : active.messages[key];
}

export function t(text: string, values?: Values): string {
  const found = lookup(text);
  return fill(typeof found === 'string' && found !== '' ? found : text, values);
}

// The same words with a context, for a source text that reads differently in two places.
export function tc(context: string, text: string, values?: Values): string {
  const found = lookup(`${context}\u0004${text}`);
  return fill(typeof found === 'string' && found !== '' ? found : text, values);
}

// `count` chooses the form and fills "{count}".
export function tn(singular: string, plural: string, count: number, values?: Values): string {
  const all = { count, ...values };
  const found = lookup(singular);
  if (active !== null && Array.isArray(found)) {
    const form = found[active.plural(count)];
    if (form !== undefined && form !== '') return fill(form, all);
  }
  return fill(englishPlural(count) === 0 ? singular : plural, all);
}

// Marks a text for the template without translating it here: its table is read at module load,
// before a catalogue is chosen, and t() translates the entry where it is shown.
export function N_(text: string): string {
  return text;
}
