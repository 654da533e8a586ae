import { fileURLToPath } from 'node:url';
import preact from '@preact/preset-vite';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import { compiledCatalogues, poFolder } from './i18n/compileCatalogues.mjs';

// The defaults data lives with the core, which compiles it in; the fake bridge imports the
// same file so that the values are never written twice.
const modelFolder = fileURLToPath(new URL('../host/core/model', import.meta.url));
const pageFolder = fileURLToPath(new URL('.', import.meta.url));

// The catalogues of po/ compiled into the build as /locales/<language>.json, which the window
// server hands to the page of the desktop's language.
function catalogues(): Plugin {
  return {
    name: 'calmora-catalogues',
    apply: 'build',
    buildStart() {
      this.addWatchFile(`${poFolder}LINGUAS`);
    },
    generateBundle() {
      for (const { language, json } of compiledCatalogues()) {
        this.emitFile({ type: 'asset', fileName: `locales/${language}.json`, source: json });
      }
    },
  };
}

export default defineConfig({
  plugins: [preact(), catalogues()],
  server: {
    fs: { allow: [pageFolder, modelFolder] },
  },
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    rollupOptions: {
      output: {
        // The window server's asset table expects every script and style sheet named index-<hash>.
        entryFileNames: 'assets/index-[hash].js',
        chunkFileNames: 'assets/index-[hash].js',
        assetFileNames: 'assets/index-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.{ts,tsx}', 'native/**/*.test.mjs', 'i18n/**/*.test.mjs'],
    restoreMocks: true,
  },
});
