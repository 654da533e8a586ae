// Writes the C++ source of the break window's style sheet and icons:
//   node native/writeBreakStyle.mjs OUTPUT.cpp
// from src/kit/tokens.css, the icon keys of src/bridge/types.ts and lucide's icon data.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { breakIconShapes, breakStyleSource, readDarkTokens, readLightTokens } from './breakStyle.mjs';

const page = join(dirname(fileURLToPath(import.meta.url)), '..');
const output = process.argv[2];
if (output === undefined) {
  console.error('usage: node native/writeBreakStyle.mjs OUTPUT.cpp');
  process.exit(2);
}

const tokensText = readFileSync(join(page, 'src/kit/tokens.css'), 'utf8');
const tokens = readLightTokens(tokensText);
const types = readFileSync(join(page, 'src/bridge/types.ts'), 'utf8');
const list = /export const breakIcons = \[([^\]]*)\]/.exec(types);
if (list === null) throw new Error('src/bridge/types.ts has no breakIcons list');
const iconNames = [...list[1].matchAll(/'(\w+)'/g)].map((match) => match[1]);

// lucide's file for "Footprints" is footprints.mjs, for "ArrowUp" arrow-up.mjs.
const kebab = (name) => name.replace(/([a-z0-9])([A-Z])/g, '$1-$2').toLowerCase();
const loadIcon = async (name) => {
  const file = join(page, 'node_modules/lucide-preact/dist/esm/icons', `${kebab(name)}.mjs`);
  return (await import(pathToFileURL(file).href)).__iconData;
};

const source = breakStyleSource(tokens, await breakIconShapes(iconNames, loadIcon), readDarkTokens(tokensText));
mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, source);
