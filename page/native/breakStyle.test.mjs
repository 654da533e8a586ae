// @vitest-environment node
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { __iconData as coffee } from '../node_modules/lucide-preact/dist/esm/icons/coffee.mjs';
import {
  breakDarkStyleSheet,
  breakIconShapes,
  breakLayout,
  breakStyleSheet,
  breakStyleSource,
  breakTexts,
  readDarkTokens,
  readLightTokens,
} from './breakStyle.mjs';

const tokensText = readFileSync(new URL('../src/kit/tokens.css', import.meta.url), 'utf8');

// The page's tokens with one declaration of the light set replaced.
function changed(name, value) {
  const declaration = new RegExp(`(--${name}:\\s*)[^;]+;`);
  expect(tokensText).toMatch(declaration);
  return readLightTokens(tokensText.replace(declaration, `$1${value};`));
}

// The declarations of one rule of a style sheet, by its selector.
function rule(sheet, selector) {
  // A rule of its own begins after a blank line; a selector list's later lines do not.
  const start = `\n\n${sheet}`.indexOf(`\n\n${selector} {`);
  expect(start, selector).toBeGreaterThanOrEqual(0);
  return sheet.slice(start, sheet.indexOf('}', start));
}

describe('the break window style sheet', () => {
  it('is the page light set, sized as the page sizes the break view', () => {
    const sheet = breakStyleSheet(readLightTokens(tokensText));
    expect(rule(sheet, '.break-view')).toContain('background-color: #fdfdfd;');
    expect(rule(sheet, '.break-view__badge')).toContain('background-color: rgba(244, 244, 245, 0.5);');
    expect(rule(sheet, '.break-view__countdown')).toMatch(/font-size: 72px;\s+font-weight: 300;/);
    // GTK 3 keeps a sheet's letter-spacing in whole pixels: the window sets the tracking itself.
    expect(sheet).not.toContain('letter-spacing');
    expect(rule(sheet, 'progressbar.break-view__bar progress')).toContain('margin: 0;');
    expect(rule(sheet, 'button.break-view__skip-button')).toContain('border-radius: 6px;');
    expect(rule(sheet, 'button.break-view__skip-button')).toContain('min-width: 192px;');
    // The dark set never reaches a break window.
    expect(sheet).not.toContain('#09090b');
  });

  it.each([
    ['color-primary', '#123456', 'progressbar.break-view__bar progress', 'background-color: #123456;'],
    ['color-primary', '#123456', '.break-view__badge', 'color: #123456;'],
    ['color-muted-foreground', '#abcdef', '.break-view__skip-text', 'color: #abcdef;'],
    ['color-input', '#010203', 'button.break-view__skip-button', 'border: 1px solid #010203;'],
    ['radius', '0.75rem', 'button.break-view__skip-button', 'border-radius: 10px;'],
    ['text-7xl', '5rem', '.break-view__countdown', 'font-size: 80px;'],
    ['weight-semibold', '700', '.break-view__name', 'font-weight: 700;'],
    ['font-sans', "'Inter', sans-serif", '.break-view', "font-family: 'Inter', sans-serif;"],
    ['spacing', '0.5rem', '.break-view', 'padding: 64px;'],
  ])('a changed --%s (%s) reaches %s', (name, value, selector, declaration) => {
    expect(rule(breakStyleSheet(changed(name, value)), selector)).toContain(declaration);
  });

  it('gives the line heights, the tracking and the layout, which GTK style sheets cannot hold, from the tokens too', () => {
    expect(breakTexts(readLightTokens(tokensText))['break-view__name']).toMatchObject({ lineHeight: 40, tracking: -0.9 });
    expect(breakTexts(changed('tracking-tight', '-0.05em'))['break-view__name'].tracking).toBe(-1.8);
    // A unitless line height is a factor of the font size.
    expect(breakTexts(changed('text-7xl', '5rem'))['break-view__countdown'].lineHeight).toBe(80);
    expect(breakLayout(readLightTokens(tokensText))).toMatchObject({ column_width: 448, group_gap: 32, icon_size: 64 });
    expect(breakLayout(changed('spacing', '0.5rem')).column_width).toBe(896);
  });

  it('refuses tokens it cannot read rather than write a wrong sheet', () => {
    expect(() => breakStyleSheet(changed('color-primary', 'oklch(50% 0.1 20)'))).toThrow(/not a hex colour/);
    expect(() => breakStyleSheet(changed('radius', 'var(--radius)'))).toThrow(/refers to itself/);
    expect(() => breakStyleSheet(changed('text-sm', '14pt'))).toThrow(/not a length/);
    expect(() => readLightTokens('.dark { --color-primary: #fff; }')).toThrow(/no light set/);
  });
});

describe('the break icons', () => {
  it("are lucide's drawings, one stroked shape for each of its shapes", async () => {
    const icons = await breakIconShapes(['Coffee'], async () => coffee);
    expect(icons.Coffee.size).toBe(24);
    expect(icons.Coffee.shapes).toHaveLength(coffee.node.length);
    // Its first shape, "M10 2v2".
    expect(icons.Coffee.shapes[0]).toEqual([
      ['M', 10, 2],
      ['L', 10, 4],
    ]);
  });

  it('go with the sheet into the window server source', async () => {
    const tokens = changed('color-secondary', '#0a0b0c');
    const source = breakStyleSource(tokens, await breakIconShapes(['Coffee'], async () => coffee));
    expect(source).toContain('background-color: #0a0b0c;');
    expect(source).toContain('const PathStep icon_Coffee_steps[] = {\n    {PathOp::move, {10, 2}},\n    {PathOp::line, {10, 4}},\n    {PathOp::stroke, {}},');
    expect(source).toContain('{"Coffee", 24, icon_Coffee_steps},');
    expect(source).toContain('{"break-view__countdown", 72, -3.6},');
    expect(source).toContain('{"break-view__description", 28, 0},');
  });
});

describe('the dark break window style sheet', () => {
  const dark = breakDarkStyleSheet(readDarkTokens(tokensText));

  it('is the page dark set, for dark windows alone', () => {
    expect(rule(dark, 'window.break-view__window.break-view--dark')).toContain('background-color: #09090b;');
    expect(rule(dark, 'window.break-view--dark .break-view')).toContain('color: #fafafa;');
    expect(rule(dark, 'window.break-view--dark .break-view__badge')).toContain('background-color: rgba(39, 39, 42, 0.5);');
    // Every rule is confined to a dark window: none can reach a light one.
    for (const [, selectors] of dark.matchAll(/(?:^|\n\n)([^{]+) \{/g)) {
      for (const selector of selectors.split(',')) expect(selector.trim()).toMatch(/^window\.break-view(__window)?[.-]?/);
      expect(selectors).toContain('break-view--dark');
    }
  });

  it('follows a changed dark token, and the light sheet keeps the light one', () => {
    const text = tokensText.replace(/(\.dark \{[\s\S]*?--color-primary:\s*)[^;]+;/, '$1#123456;');
    expect(rule(breakDarkStyleSheet(readDarkTokens(text)), 'window.break-view--dark progressbar.break-view__bar progress')).toContain(
      'background-color: #123456;',
    );
    expect(breakStyleSheet(readLightTokens(text))).not.toContain('#123456');
  });

  it('goes into the source only when the dark set is given', async () => {
    const svgs = await breakIconShapes(['Coffee'], async () => coffee);
    expect(breakStyleSource(readLightTokens(tokensText), svgs)).toContain('const char* const dark_style_sheet = R"calmora()calmora";');
    expect(breakStyleSource(readLightTokens(tokensText), svgs, readDarkTokens(tokensText))).toContain('.break-view--dark');
    expect(() => readDarkTokens(':root, .light {\n  --color-primary: #fff;\n}')).toThrow(/no dark set/);
  });
});
