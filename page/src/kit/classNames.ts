// Joins a control's own classes with its caller's, leaving out the ones that do not apply
// (false, null, undefined, empty). The caller's classes come last, so that its styling wins
// where the two conflict.
export function classNames(...parts: unknown[]): string {
  return parts.filter((part): part is string => typeof part === 'string' && part !== '').join(' ');
}
