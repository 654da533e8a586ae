// A translated sentence with elements inside it ("… delete the {name} schedule." with the name in
// bold): the translation places the placeholders, and each is replaced by its element.
import type { ComponentChild } from 'preact';
import { t } from './catalogue';

export function splitAtPlaceholders(text: string, values: Record<string, ComponentChild>): ComponentChild[] {
  const parts: ComponentChild[] = [];
  let at = 0;
  for (const match of text.matchAll(/\{(\w+)\}/g)) {
    const name = match[1];
    if (!Object.prototype.hasOwnProperty.call(values, name)) continue;
    if (match.index > at) parts.push(text.slice(at, match.index));
    parts.push(values[name]);
    at = match.index + match[0].length;
  }
  if (at < text.length) parts.push(text.slice(at));
  return parts;
}

// tx('Read the {guide}.', { guide: <a …>{t('guide')}</a> })
export function tx(text: string, values: Record<string, ComponentChild>): ComponentChild[] {
  return splitAtPlaceholders(t(text), values);
}
