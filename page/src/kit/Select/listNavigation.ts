// Which option of an open list becomes the active one on a key, kept pure for tables of cases.
// Disabled options are never active; -1 means no option can be.

export interface NavigableOption {
  label: string;
  disabled?: boolean;
  // Other words typed letters find the option by, as its label's start does (a zone's city).
  searchWords?: readonly string[];
}

function startsWithTyped(option: NavigableOption, prefix: string): boolean {
  if (option.label.toLocaleLowerCase().startsWith(prefix)) return true;
  return option.searchWords?.some((word) => word.toLocaleLowerCase().startsWith(prefix)) ?? false;
}

// The first enabled option from `from` on in the direction `step`, or -1.
function enabledFrom(options: readonly NavigableOption[], from: number, step: 1 | -1): number {
  for (let index = from; index >= 0 && index < options.length; index += step) {
    if (!options[index]!.disabled) return index;
  }
  return -1;
}

export function firstEnabled(options: readonly NavigableOption[]): number {
  return enabledFrom(options, 0, 1);
}

export function lastEnabled(options: readonly NavigableOption[]): number {
  return enabledFrom(options, options.length - 1, -1);
}

// The next (or previous) enabled option; at either end the active one stays, as a system list
// does, rather than wrapping round.
export function stepActive(options: readonly NavigableOption[], active: number, step: 1 | -1): number {
  if (active < 0) return step === 1 ? firstEnabled(options) : lastEnabled(options);
  const next = enabledFrom(options, active + step, step);
  return next < 0 ? active : next;
}

// A page of options on: as far as `count` enabled options away, else the last one that way.
export function pageActive(options: readonly NavigableOption[], active: number, step: 1 | -1, count: number): number {
  let current = active;
  for (let moved = 0; moved < count; moved += 1) {
    const next = stepActive(options, current, step);
    if (next === current) break;
    current = next;
  }
  return current;
}

// The option that typed text leads to: the first enabled one, after the active one and round
// again, whose label or one of whose search words starts with the text (case ignored). A text of one letter repeated ("ee")
// steps through the options starting with that letter; a longer text keeps the active option
// while it still matches, so that typing "eu" after "e" stays on "Europe/...".
export function typeAheadMatch(options: readonly NavigableOption[], active: number, text: string): number {
  const query = text.toLocaleLowerCase();
  if (query === '' || options.length === 0) return -1;
  const repeated = [...query].every((letter) => letter === query[0]);
  const prefix = repeated ? query[0]! : query;
  const start = repeated || active < 0 ? active + 1 : active;
  for (let offset = 0; offset < options.length; offset += 1) {
    const index = (((start + offset) % options.length) + options.length) % options.length;
    const option = options[index]!;
    if (!option.disabled && startsWithTyped(option, prefix)) return index;
  }
  return -1;
}
