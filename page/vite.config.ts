import { fileURLToPath } from 'node:url';
import preact from '@preact/preset-vite';
import { defineConfig } from 'vitest/config';

// The defaults data lives with the core, which compiles it in; the fake bridge imports the
// same file so that the values are never written twice.
const modelFolder = fileURLToPath(new URL('../host/core/model', import.meta.url));
const pageFolder = fileURLToPath(new URL('.', import.meta.url));

export default defineConfig({
  plugins: [preact()],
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
    include: ['src/**/*.test.{ts,tsx}', 'native/**/*.test.mjs'],
    restoreMocks: true,
  },
});
