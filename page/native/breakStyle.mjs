// The break window's GTK style sheet, made from the page's design tokens (src/kit/tokens.css), so
// that a token changed there changes the natively drawn break window too. The window server
// embeds what `writeBreakStyleSource` writes; nothing here is read at run time.

import { iconShapes } from './iconPaths.mjs';

// The root font size the page's rem lengths are counted in: the web engine's default.
export const rootFontPixels = 16;

// The custom properties of the light set (`:root, .light { ... }`), unresolved, by name without
// the leading dashes.
export function readLightTokens(cssText) {
  const block = /:root,\s*\.light\s*\{([\s\S]*?)\n\}/.exec(cssText);
  if (block === null) throw new Error('the tokens have no light set (":root, .light { ... }")');
  const tokens = new Map();
  for (const match of block[1].replace(/\/\*[\s\S]*?\*\//g, '').matchAll(/--([\w-]+)\s*:\s*([^;]+);/g)) {
    tokens.set(match[1], match[2].replace(/\s+/g, ' ').trim());
  }
  return tokens;
}

// The dark set: the light set with the declarations of `.dark { ... }` laid over it, as the page
// applies them inside an element of that class.
export function readDarkTokens(cssText) {
  const tokens = readLightTokens(cssText);
  const block = /\n\.dark\s*\{([\s\S]*?)\n\}/.exec(cssText);
  if (block === null) throw new Error('the tokens have no dark set (".dark { ... }")');
  for (const match of block[1].replace(/\/\*[\s\S]*?\*\//g, '').matchAll(/--([\w-]+)\s*:\s*([^;]+);/g)) {
    tokens.set(match[1], match[2].replace(/\s+/g, ' ').trim());
  }
  return tokens;
}

// A token's value with every var() replaced by what it stands for.
export function resolveToken(tokens, name, seen = new Set()) {
  if (seen.has(name)) throw new Error(`token --${name} refers to itself`);
  const value = tokens.get(name);
  if (value === undefined) throw new Error(`no token --${name}`);
  const inner = new Set(seen).add(name);
  return value.replace(/var\(--([\w-]+)\)/g, (_, other) => resolveToken(tokens, other, inner));
}

// A length token in CSS pixels: rem, px, or a calc() of one minus or plus the other.
export function pixels(tokens, name) {
  const value = resolveToken(tokens, name);
  const calc = /^calc\((.+)\s([-+])\s(.+)\)$/.exec(value);
  if (calc !== null) {
    const left = lengthInPixels(calc[1].trim(), name);
    const right = lengthInPixels(calc[3].trim(), name);
    return calc[2] === '-' ? left - right : left + right;
  }
  return lengthInPixels(value, name);
}

function lengthInPixels(text, name) {
  const match = /^(-?[\d.]+)(rem|px)$/.exec(text);
  if (match === null) throw new Error(`token --${name} is not a length in rem or px: ${text}`);
  return Number(match[1]) * (match[2] === 'rem' ? rootFontPixels : 1);
}

// A line height token: a length, or a factor of the font size as CSS allows.
export function lineHeightPixels(tokens, name, fontPixels) {
  const value = resolveToken(tokens, name);
  return /^[\d.]+$/.test(value) ? Number(value) * fontPixels : pixels(tokens, name);
}

// Letter spacing in em, as the tokens give it, in pixels of the given font size.
export function trackingPixels(tokens, name, fontPixels) {
  const value = resolveToken(tokens, name);
  const match = /^(-?[\d.]+)em$/.exec(value);
  if (match === null) throw new Error(`token --${name} is not a length in em: ${value}`);
  return Number(match[1]) * fontPixels;
}

function colour(tokens, name) {
  const value = resolveToken(tokens, name);
  if (!/^#[\da-f]{3}([\da-f]{3})?$/i.test(value)) throw new Error(`token --${name} is not a hex colour: ${value}`);
  return value;
}

// `color-mix(in oklab, colour N%, transparent)`: the colour itself at N % opacity.
function withOpacity(hex, share) {
  const digits = hex.length === 4 ? [...hex.slice(1)].map((d) => d + d) : [hex.slice(1, 3), hex.slice(3, 5), hex.slice(5, 7)];
  const [red, green, blue] = digits.map((pair) => Number.parseInt(pair, 16));
  return `rgba(${red}, ${green}, ${blue}, ${share})`;
}

const round = (value) => Math.round(value * 1000) / 1000;

// The texts of the window, each with the size, line height, weight and tracking of the page's
// rules for it (src/break/BreakView.css and the kit's Button). GTK 3 has no line-height in its
// style sheets and keeps their letter-spacing in whole pixels; the window sets each text's line
// height and tracking itself from `lineHeight` and `tracking`.
export function breakTexts(tokens) {
  const text = (size, weight, tracking) => {
    const fontPixels = pixels(tokens, `text-${size}`);
    return {
      fontPixels,
      lineHeight: lineHeightPixels(tokens, `text-${size}-line`, fontPixels),
      weight: Number(resolveToken(tokens, `weight-${weight}`)),
      tracking: tracking === null ? 0 : round(trackingPixels(tokens, `tracking-${tracking}`, fontPixels)),
    };
  };
  return {
    'break-view__name': text('4xl', 'semibold', 'tight'),
    'break-view__description': text('xl', 'normal', null),
    'break-view__countdown': text('7xl', 'light', 'tighter'),
    // The countdown on a screen too low for the whole layout.
    'break-view__countdown--compact': text('5xl', 'light', 'tighter'),
    'break-view__idea': text('base', 'normal', null),
    'break-view__skip-text': text('sm', 'medium', null),
    'break-view__skip-button': text('sm', 'medium', null),
  };
}

// The window's sizes and gaps in CSS pixels, in the page's spacing steps (a step is --spacing):
// the column 28 rem at most with 2 rem between its groups, 1.5 rem between the badge and the
// texts and between the countdown and the bar, 0.5 rem between the name and the description,
// 2 rem above the skip area, a 4 rem icon and a 12 rem button.
export function breakLayout(tokens) {
  const step = pixels(tokens, 'spacing');
  return {
    column_width: 112 * step,
    group_gap: 8 * step,
    intro_gap: 6 * step,
    text_gap: 2 * step,
    progress_gap: 6 * step,
    skip_top: 8 * step,
    icon_size: 16 * step,
  };
}

export function breakStyleSheet(tokens) {
  const c = (name) => colour(tokens, name);
  const px = (name) => `${round(pixels(tokens, name))}px`;
  const rem = (count) => `${round(count * rootFontPixels)}px`;
  const texts = breakTexts(tokens);
  const font = (name) => {
    const { fontPixels, weight } = texts[name];
    return `font-size: ${round(fontPixels)}px;\n  font-weight: ${weight};`;
  };
  const full = px('radius-full');
  return `/* Made from the page's design tokens at build time; change those, not this. */
window.break-view__window {
  background-color: ${c('color-background')};
  background-image: none;
}

.break-view {
  background-color: ${c('color-background')};
  background-image: none;
  color: ${c('color-foreground')};
  font-family: ${resolveToken(tokens, 'font-sans')};
  font-size: ${rem(1)};
  padding: ${round(8 * pixels(tokens, 'spacing'))}px;
}

.break-view__badge {
  padding: ${round(6 * pixels(tokens, 'spacing'))}px;
  border-radius: ${full};
  background-color: ${withOpacity(c('color-secondary'), 0.5)};
  color: ${c('color-primary')};
}

.break-view__name {
  ${font('break-view__name')}
}

.break-view__description {
  ${font('break-view__description')}
  color: ${c('color-muted-foreground')};
}

.break-view__idea {
  ${font('break-view__idea')}
  color: ${c('color-muted-foreground')};
}

.break-view__countdown {
  ${font('break-view__countdown')}
  font-feature-settings: "tnum";
}

.break-view__countdown.break-view__countdown--compact {
  ${font('break-view__countdown--compact')}
}

progressbar.break-view__bar trough,
progressbar.break-view__bar progress {
  min-height: ${round(2 * pixels(tokens, 'spacing'))}px;
  min-width: 0;
  padding: 0;
  border: none;
  box-shadow: none;
  background-image: none;
}

progressbar.break-view__bar trough {
  border-radius: ${full};
  background-color: ${c('color-secondary')};
}

progressbar.break-view__bar progress {
  /* The theme's fill overlaps the trough by a pixel at each end; the page's starts at its edge. */
  margin: 0;
  border-radius: ${full} 0 0 ${full};
  background-color: ${c('color-primary')};
}

.break-view__skip-text {
  ${font('break-view__skip-text')}
  color: ${c('color-muted-foreground')};
}

button.break-view__skip-button {
  ${font('break-view__skip-button')}
  min-height: ${round(11 * pixels(tokens, 'spacing'))}px;
  min-width: ${round(48 * pixels(tokens, 'spacing'))}px;
  padding: 0 ${round(8 * pixels(tokens, 'spacing'))}px;
  border: 1px solid ${c('color-input')};
  border-radius: ${px('radius-md')};
  background-color: ${c('color-background')};
  background-image: none;
  box-shadow: none;
  text-shadow: none;
  outline: none;
  color: ${c('color-muted-foreground')};
  transition: ${resolveToken(tokens, 'transition-duration')} ${resolveToken(tokens, 'transition-easing')};
}

button.break-view__skip-button:hover {
  background-color: ${c('color-accent')};
  color: ${c('color-foreground')};
}

button.break-view__skip-button:focus {
  box-shadow: 0 0 0 2px ${c('color-ring')};
}
`;
}

// The same sheet made from the dark set, each rule confined to a window of the class
// "break-view--dark", whose extra class outweighs the light rule it stands beside.
export function breakDarkStyleSheet(darkTokens) {
  const sheet = breakStyleSheet(darkTokens).replace(/^\/\*[^\n]*\*\/\n/, '');
  return sheet.replace(/(^|\n)([^{}\n][^{}]*?) \{/g, (_, start, selectors) => {
    const scoped = selectors
      .split(',')
      .map((selector) => selector.trim())
      .map((selector) =>
        selector.startsWith('window.break-view__window')
          ? selector.replace('window.break-view__window', 'window.break-view__window.break-view--dark')
          : `window.break-view--dark ${selector}`,
      );
    return `${start}${scoped.join(',\n')} {`;
  });
}

// The break icons from lucide's own data, as the window server strokes them: each shape a path
// of absolute steps in lucide's square (24 units), stroked with lucide's defaults (2-unit round
// strokes in the current colour), as the page draws them.
export async function breakIconShapes(iconNames, loadIcon) {
  const icons = {};
  for (const name of iconNames) {
    const data = await loadIcon(name);
    icons[name] = { size: data.size ?? 24, shapes: iconShapes(data) };
  }
  return icons;
}

const pathOps = { M: 'move', L: 'line', C: 'curve', Z: 'close' };
// A table's name in the generated source, from an icon's key ("Coffee" -> icon_Coffee).
const cName = (name) => `icon_${name.replace(/\W/g, '_')}`;

// An icon's steps as a C++ table: shapes end with a stroke step.
function iconStepsSource(shapes) {
  const steps = [];
  for (const shape of shapes) {
    for (const [op, ...points] of shape) steps.push(`    {PathOp::${pathOps[op]}, {${points.map(round).join(', ')}}},`);
    steps.push('    {PathOp::stroke, {}},');
  }
  return steps.join('\n');
}

// A C++ raw string literal that no text of ours can end early.
function raw(text) {
  if (text.includes(')calmora"')) throw new Error('the text holds the raw string delimiter');
  return `R"calmora(${text})calmora"`;
}

// `darkTokens` absent: no dark sheet, and a window asked for it shows the light set.
export function breakStyleSource(tokens, icons, darkTokens) {
  const texts = Object.entries(breakTexts(tokens))
    .map(([name, { lineHeight, tracking }]) => `    {"${name}", ${round(lineHeight)}, ${tracking}},`)
    .join('\n');
  const stepTables = Object.entries(icons)
    .map(([name, { shapes }]) => `const PathStep ${cName(name)}_steps[] = {\n${iconStepsSource(shapes)}\n};`)
    .join('\n\n');
  const iconRows = Object.entries(icons)
    .map(([name, { size }]) => `    {"${name}", ${round(size)}, ${cName(name)}_steps},`)
    .join('\n');
  return `// Made by page/native/breakStyle.mjs from the page's design tokens and icons; do not edit.
#include "ui/break/break_style.hpp"

namespace calmora::ui::break_style {

const char* const style_sheet = ${raw(breakStyleSheet(tokens))};

const char* const dark_style_sheet = ${raw(darkTokens === undefined ? '' : breakDarkStyleSheet(darkTokens))};

const Layout layout = {
${Object.entries(breakLayout(tokens)).map(([name, value]) => `    .${name} = ${round(value)},`).join('\n')}
};

namespace {

const TextSpacing text_spacing_table[] = {
${texts}
};

${stepTables}

const Icon icon_table[] = {
${iconRows}
};

}  // namespace

const std::span<const TextSpacing> text_spacings = text_spacing_table;
const std::span<const Icon> icons = icon_table;

}  // namespace calmora::ui::break_style
`;
}
