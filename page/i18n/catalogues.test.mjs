// Every language of po/LINGUAS is complete and sound, and the template holds every marked text:
// a text added without `po/update-pot.sh`, a message left untranslated or fuzzy, a placeholder
// lost or invented, or a plural form too many or too few fails here.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import gettextParser from 'gettext-parser';
import { describe, expect, it } from 'vitest';
import { pluralRule, readPluralForms } from '../src/i18n/pluralForms';
import { isFuzzy, languages, poFolder, readCatalogue } from './compileCatalogues.mjs';

function messagesOf(parsed) {
  const found = new Map();
  for (const [context, group] of Object.entries(parsed.translations))
    for (const message of Object.values(group))
      if (message.msgid !== '') found.set(`${context}\u0004${message.msgid}`, message);
  return found;
}

export function placeholders(text) {
  return new Set([...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]));
}

const same = (a, b) => a.size === b.size && [...a].every((name) => b.has(name));
const describeMessage = (message) => JSON.stringify(message.msgid);

// The faults of one language's catalogue against the template, one line each.
export function catalogueFaults(template, catalogue) {
  const faults = [];
  let count = 2;
  let rule = (n) => (n === 1 ? 0 : 1);
  try {
    const forms = readPluralForms(catalogue.headers['Plural-Forms'] ?? '');
    count = forms.count;
    rule = pluralRule(forms.expression);
    for (let n = 0; n <= 1000; n += 1) {
      const index = rule(n);
      if (!(index >= 0 && index < count)) {
        faults.push(`Plural-Forms gives form ${index} for ${n}, outside 0…${count - 1}`);
        break;
      }
    }
  } catch (error) {
    faults.push(`Plural-Forms: ${error.message}`);
  }
  const translated = messagesOf(catalogue);
  for (const [key, source] of messagesOf(template)) {
    const message = translated.get(key);
    const name = describeMessage(source);
    if (message === undefined) {
      faults.push(`${name} is missing`);
      continue;
    }
    if (isFuzzy(message)) faults.push(`${name} is fuzzy`);
    if (source.msgid_plural === undefined) {
      const text = message.msgstr[0] ?? '';
      if (text === '') faults.push(`${name} is not translated`);
      else if (!same(placeholders(text), placeholders(source.msgid)))
        faults.push(`${name} has the placeholders {${[...placeholders(text)].join('}, {')}}`);
      continue;
    }
    if (message.msgstr.length !== count) faults.push(`${name} has ${message.msgstr.length} plural forms, not ${count}`);
    const allowed = new Set([...placeholders(source.msgid), ...placeholders(source.msgid_plural)]);
    message.msgstr.forEach((form, index) => {
      if (form === '') {
        faults.push(`${name} form ${index} is not translated`);
        return;
      }
      const used = placeholders(form);
      const unknown = [...used].filter((name) => !allowed.has(name));
      // The count may be left to the words ("one break", an Arabic dual), except in a language
      // with one form for every number.
      const lost = [...allowed].filter((name) => !used.has(name) && (name !== 'count' || count === 1));
      if (unknown.length > 0) faults.push(`${name} form ${index} has unknown placeholders {${unknown.join('}, {')}}`);
      if (lost.length > 0) faults.push(`${name} form ${index} lost {${lost.join('}, {')}}`);
    });
  }
  return faults;
}

const templatePath = join(poFolder, 'calmora.pot');
const readTemplate = (path) => gettextParser.po.parse(readFileSync(path));

describe('the translation catalogues', () => {
  it('the template holds exactly the texts marked in the sources', () => {
    const fresh = join(mkdtempSync(join(tmpdir(), 'calmora-pot-')), 'calmora.pot');
    const made = spawnSync(join(poFolder, 'update-pot.sh'), [fresh], { encoding: 'utf8' });
    expect(made.status, made.stderr).toBe(0);
    const keys = (parsed) =>
      [...messagesOf(parsed)].map(([key, message]) => `${key}\u0004${message.msgid_plural ?? ''}`).sort();
    expect(keys(readTemplate(templatePath)), 'po/calmora.pot is out of date: run po/update-pot.sh').toEqual(
      keys(readTemplate(fresh)),
    );
    // xgettext and the TypeScript parser over every source file take a few seconds.
  }, 60_000);

  it.each(languages())('%s is complete, with its placeholders and plural forms intact', (language) => {
    expect(catalogueFaults(readTemplate(templatePath), readCatalogue(language))).toEqual([]);
    const checked = spawnSync('msgfmt', ['--check', '--output-file=/dev/null', join(poFolder, `${language}.po`)], {
      encoding: 'utf8',
    });
    expect(checked.status, checked.stderr).toBe(0);
  });
});

describe('the catalogue check', () => {
  const template = gettextParser.po.parse(`
msgid "{name} added."
msgstr ""

msgid "{count} min"
msgid_plural "{count} min"
msgstr[0] ""
msgstr[1] ""
`);
  const catalogue = (header, body) =>
    gettextParser.po.parse(`msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\nPlural-Forms: ${header}\\n"\n\n${body}`);
  const german = 'nplurals=2; plural=(n != 1);';

  it.each([
    ['a sound catalogue', german, 'msgid "{name} added."\nmsgstr "{name} hinzugefügt."\n\nmsgid "{count} min"\nmsgid_plural "{count} min"\nmsgstr[0] "{count} Min."\nmsgstr[1] "{count} Min."', []],
    ['a missing message', german, 'msgid "{name} added."\nmsgstr "{name} hinzugefügt."', ['"{count} min" is missing']],
    ['an empty translation', german, 'msgid "{name} added."\nmsgstr ""\n\nmsgid "{count} min"\nmsgid_plural "{count} min"\nmsgstr[0] "{count} Min."\nmsgstr[1] ""', ['"{name} added." is not translated', '"{count} min" form 1 is not translated']],
    ['a fuzzy message', german, '#, fuzzy\nmsgid "{name} added."\nmsgstr "{name} hinzugefügt."\n\nmsgid "{count} min"\nmsgid_plural "{count} min"\nmsgstr[0] "{count} Min."\nmsgstr[1] "{count} Min."', ['"{name} added." is fuzzy']],
    ['a renamed placeholder', german, 'msgid "{name} added."\nmsgstr "{Name} hinzugefügt."\n\nmsgid "{count} min"\nmsgid_plural "{count} min"\nmsgstr[0] "{count} Min."\nmsgstr[1] "{n} Min."', ['"{name} added." has the placeholders {Name}', '"{count} min" form 1 has unknown placeholders {n}']],
    ['too few plural forms', 'nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);', 'msgid "{name} added."\nmsgstr "Dodano {name}."\n\nmsgid "{count} min"\nmsgid_plural "{count} min"\nmsgstr[0] "{count} min"\nmsgstr[1] "{count} min"', ['"{count} min" has 2 plural forms, not 3']],
    ['a lost count where one form serves every number', 'nplurals=1; plural=0;', 'msgid "{name} added."\nmsgstr "{name}を追加しました。"\n\nmsgid "{count} min"\nmsgid_plural "{count} min"\nmsgstr[0] "分"', ['"{count} min" form 0 lost {count}']],
    ['a plural rule that names a form the catalogue lacks', 'nplurals=2; plural=(n==1 ? 0 : n==2 ? 1 : 2);', 'msgid "{name} added."\nmsgstr "{name} hinzugefügt."\n\nmsgid "{count} min"\nmsgid_plural "{count} min"\nmsgstr[0] "{count} Min."\nmsgstr[1] "{count} Min."', ['Plural-Forms gives form 2 for 0, outside 0…1']],
  ])('finds %s', (_, header, body, faults) => {
    expect(catalogueFaults(template, catalogue(header, body))).toEqual(faults);
  });
});
