// The preset breaks' names and descriptions, from the core's defaults data, for the template
// (context "break preset"): the core seeds them in the user's language at the first start.
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import gettextParser from 'gettext-parser';

export const presetContext = 'break preset';
const defaultsPath = 'host/core/model/defaults.json';

export function presetTemplate(rootFolder = fileURLToPath(new URL('../..', import.meta.url))) {
  const { presets } = JSON.parse(readFileSync(`${rootFolder}/${defaultsPath}`, 'utf8'));
  const group = {};
  for (const preset of presets) {
    for (const text of [preset.name, preset.description]) {
      if (typeof text !== 'string' || text === '') continue;
      group[text] = {
        msgctxt: presetContext,
        msgid: text,
        msgstr: [''],
        comments: { reference: defaultsPath, extracted: 'Translators: a preset break, seeded once at the first start.' },
      };
    }
  }
  return gettextParser.po.compile(
    { charset: 'utf-8', headers: { 'Content-Type': 'text/plain; charset=UTF-8' }, translations: { '': {}, [presetContext]: group } },
    { foldLength: 0 },
  );
}

if (process.argv[1] === fileURLToPath(import.meta.url)) writeFileSync(process.argv[2], presetTemplate());
