// Each language of po/LINGUAS as the page reads it: its translated messages keyed by msgid (or
// "context\u0004msgid"), and its Plural-Forms header. Untranslated and fuzzy messages are left
// out, so the page shows the English text rather than a wrong one.
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import gettextParser from 'gettext-parser';

// Not `new URL('…', import.meta.url)`: Vite rewrites that form into an address of its own server.
export const poFolder = `${resolve(dirname(fileURLToPath(import.meta.url)), '../../po')}/`;

export function languages(folder = poFolder) {
  return readFileSync(`${folder}LINGUAS`, 'utf8')
    .split('\n')
    .map((line) => line.replace(/#.*/, '').trim())
    .filter((line) => line !== '');
}

export function readCatalogue(language, folder = poFolder) {
  return gettextParser.po.parse(readFileSync(`${folder}${language}.po`));
}

export function isFuzzy(message) {
  return /\bfuzzy\b/.test(message.comments?.flag ?? '');
}

export function compileCatalogue(language, parsed) {
  const messages = {};
  for (const [context, group] of Object.entries(parsed.translations)) {
    for (const message of Object.values(group)) {
      if (message.msgid === '' || isFuzzy(message)) continue;
      const key = context === '' ? message.msgid : `${context}\u0004${message.msgid}`;
      if (message.msgid_plural !== undefined) {
        if (message.msgstr.some((form) => form !== '')) messages[key] = message.msgstr;
      } else if (message.msgstr[0] !== '') {
        messages[key] = message.msgstr[0];
      }
    }
  }
  return { language, pluralForms: parsed.headers['Plural-Forms'] ?? 'nplurals=2; plural=(n != 1);', messages };
}

// The page build emits these as /locales/<language>.json.
export function compiledCatalogues(folder = poFolder) {
  return languages(folder).map((language) => ({
    language,
    json: JSON.stringify(compileCatalogue(language, readCatalogue(language, folder))),
  }));
}
