// The page's marked texts, read from its TypeScript sources with the TypeScript compiler's own
// parser (TSX included, which the system's xgettext cannot read): calls of t('…'), tc('ctx', '…'),
// tn('…', '…', n) and N_('…'). A marker whose text is not a plain string literal is reported, since
// no template could hold it.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import ts from 'typescript';

const markers = {
  t: { text: 0 },
  tx: { text: 0 },
  N_: { text: 0 },
  tc: { context: 0, text: 1 },
  tn: { text: 0, plural: 1 },
};

function sourceFiles(folder) {
  const found = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) found.push(...sourceFiles(path));
    else if (/\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) && !entry.name.endsWith('.d.ts'))
      found.push(path);
  }
  return found.sort();
}

function literal(node) {
  if (node !== undefined && (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node))) return node.text;
  return undefined;
}

// The comment lines just above the marker's line, from the one that starts with "Translators:",
// for the template: `// Translators: …` in code, `{/* Translators: … */}` in markup.
function translatorComment(source, node) {
  const lines = source.text.split('\n');
  const comment = [];
  for (let line = source.getLineAndCharacterOfPosition(node.getStart()).line - 1; line >= 0; line -= 1) {
    const text = lines[line].trim();
    if (!/^(\/\/|\{?\/\*|\*)/.test(text)) break;
    comment.unshift(text.replace(/^(\/\/|\{?\/\*+|\*)\s?/, '').replace(/\s*\*\/\}?$/, ''));
  }
  const from = comment.findIndex((text) => text.startsWith('Translators:'));
  return from === -1 ? undefined : comment.slice(from).join(' ');
}

// Messages in source order: { context, text, plural, references[], comment }, one per distinct
// context and text; `problems` lists markers that could not be read.
export function extractMessages(sourceFolder, baseFolder) {
  const messages = new Map();
  const problems = [];
  for (const file of sourceFiles(sourceFolder)) {
    const source = ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.Latest, true);
    const where = (node) =>
      `${relative(baseFolder, file)}:${source.getLineAndCharacterOfPosition(node.getStart()).line + 1}`;
    const visit = (node) => {
      if (ts.isCallExpression(node) && ts.isIdentifier(node.expression) && node.expression.text in markers) {
        const shape = markers[node.expression.text];
        const text = literal(node.arguments[shape.text]);
        const context = shape.context === undefined ? undefined : literal(node.arguments[shape.context]);
        const plural = shape.plural === undefined ? undefined : literal(node.arguments[shape.plural]);
        const complete =
          text !== undefined && (shape.context === undefined || context !== undefined) && (shape.plural === undefined || plural !== undefined);
        // t(variable) translates a text marked elsewhere with N_(): not a problem.
        const translatesMarked = node.expression.text === 't' && literal(node.arguments[0]) === undefined;
        if (complete) {
          const key = `${context ?? ''}\u0004${text}`;
          const known = messages.get(key);
          if (known === undefined)
            messages.set(key, { context, text, plural, references: [where(node)], comment: translatorComment(source, node) });
          else known.references.push(where(node));
        } else if (!translatesMarked) {
          problems.push(`${where(node)}: ${node.expression.text}() needs plain string literals`);
        }
      }
      ts.forEachChild(node, visit);
    };
    visit(source);
  }
  return { messages: [...messages.values()], problems };
}
