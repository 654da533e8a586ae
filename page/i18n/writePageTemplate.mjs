// Writes the page's part of the template (po/update-pot.sh joins it with the rest). Fails, naming
// each place, when a marker holds something other than plain strings.
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import gettextParser from 'gettext-parser';
import { extractMessages } from './extractMessages.mjs';

const pageFolder = fileURLToPath(new URL('..', import.meta.url));
const rootFolder = fileURLToPath(new URL('../..', import.meta.url));

export function pageTemplate() {
  const { messages, problems } = extractMessages(`${pageFolder}src`, rootFolder);
  const translations = { '': {} };
  for (const message of messages) {
    const context = message.context ?? '';
    translations[context] ??= {};
    translations[context][message.text] = {
      ...(message.context === undefined ? {} : { msgctxt: message.context }),
      msgid: message.text,
      ...(message.plural === undefined ? {} : { msgid_plural: message.plural }),
      msgstr: message.plural === undefined ? [''] : ['', ''],
      comments: {
        reference: message.references.join('\n'),
        ...(message.comment === undefined ? {} : { extracted: message.comment }),
      },
    };
  }
  return { template: gettextParser.po.compile(
    { charset: 'utf-8', headers: { 'Content-Type': 'text/plain; charset=UTF-8', 'Content-Transfer-Encoding': '8bit' }, translations },
    { foldLength: 0 },
  ), problems };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const output = process.argv[2];
  const { template, problems } = pageTemplate();
  if (problems.length > 0) {
    for (const problem of problems) console.error(problem);
    process.exit(1);
  }
  writeFileSync(output, template);
}
