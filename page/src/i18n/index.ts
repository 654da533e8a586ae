// Texts in the user's language and the locale's formats; see catalogue.ts for how to mark a text.
export { N_, t, tc, tn, type CompiledCatalogue, type Values } from './catalogue';
export { tx } from './withElements';
export { applyHostLocale, pageLocale, type HostLocale, type PageLocale } from './pageLocale';

// A table of options whose labels were marked with N_(), with the labels translated.
export function translatedLabels<Item extends { label: string }>(items: readonly Item[]): Item[] {
  return items.map((item) => ({ ...item, label: t(item.label) }));
}
import { t } from './catalogue';
