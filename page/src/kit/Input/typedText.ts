// How the kit's fields read what the user types. Pure, so that each rule can be checked against
// a table of cases.

// The integer at the start of the text: an optional minus, then digits; whatever follows (a
// fraction, letters) is cut off. None when the text does not start with one.
export function leadingInteger(text: string): number | null {
  const match = /^-?\d+/.exec(text);
  // "-0" is 0, not JavaScript's negative zero.
  return match === null ? null : Number(match[0]) || 0;
}

// A whole time of day, HH:MM on the 24-hour clock. A time field reports "" while one of its parts
// is cleared, and stored times are compared as text, so nothing else is ever handed on.
export function isClockTime(text: string): boolean {
  return /^([01]\d|2[0-3]):[0-5]\d$/.test(text);
}
