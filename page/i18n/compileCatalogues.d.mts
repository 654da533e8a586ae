export const poFolder: string;
export function languages(folder?: string): string[];
export function compiledCatalogues(folder?: string): Array<{ language: string; json: string }>;
export function readCatalogue(language: string, folder?: string): unknown;
export function compileCatalogue(
  language: string,
  parsed: unknown,
): { language: string; pluralForms: string; messages: Record<string, string | string[]> };
