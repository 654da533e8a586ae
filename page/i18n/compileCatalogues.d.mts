export const poFolder: string;
export function languages(folder?: string): string[];
export function compiledCatalogues(folder?: string): Array<{ language: string; json: string }>;
