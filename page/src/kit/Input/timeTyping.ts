// How the time field reads keys, kept pure so that each rule can be checked against a table of
// cases. The field has two parts, the hours and the minutes; one of them is the part being typed.
// Digits fill the hours, then the minutes, as on a clock: "1730" is 17:30, "930" is 09:30.

export type TimePart = 'hours' | 'minutes';

export interface TimeTyping {
  // null: the part is cleared.
  hours: number | null;
  minutes: number | null;
  part: TimePart;
  // One digit of the part has been typed and a second may follow it.
  firstDigit: boolean;
}

const largest: Record<TimePart, number> = { hours: 23, minutes: 59 };

// The parts of a stored "HH:MM"; a text of another form leaves both parts cleared.
export function typingOf(time: string, part: TimePart = 'hours'): TimeTyping {
  const match = /^(\d{1,2}):(\d{2})$/.exec(time);
  return {
    hours: match === null ? null : Number(match[1]),
    minutes: match === null ? null : Number(match[2]),
    part,
    firstDigit: false,
  };
}

const twoDigits = (value: number | null) => (value === null ? '--' : String(value).padStart(2, '0'));

// What the field shows: a cleared part reads "--", so the field never shows a time it does not hold.
export function shownTime({ hours, minutes }: Pick<TimeTyping, 'hours' | 'minutes'>): string {
  return `${twoDigits(hours)}:${twoDigits(minutes)}`;
}

// The whole time the parts make, or null while a part is cleared.
export function wholeTime(typing: TimeTyping): string | null {
  if (typing.hours === null || typing.minutes === null) return null;
  if (typing.hours > largest.hours || typing.minutes > largest.minutes) return null;
  return shownTime(typing);
}

function withPart(typing: TimeTyping, value: number | null): TimeTyping {
  return typing.part === 'hours' ? { ...typing, hours: value } : { ...typing, minutes: value };
}

function typeDigit(typing: TimeTyping, digit: number): TimeTyping {
  const max = largest[typing.part];
  const current = typing[typing.part];
  if (typing.firstDigit && current !== null && current * 10 + digit <= max) {
    // The part is whole: the hours hand on to the minutes; the minutes take a new pair next.
    return { ...withPart(typing, current * 10 + digit), part: 'minutes', firstDigit: false };
  }
  // A first digit that no second one can follow (3 for the hours, 6 for the minutes) makes the
  // part whole at once.
  const typed = withPart(typing, digit);
  if (digit * 10 > max) return { ...typed, part: 'minutes', firstDigit: false };
  return { ...typed, firstDigit: true };
}

function step(typing: TimeTyping, by: 1 | -1): TimeTyping {
  const size = largest[typing.part] + 1;
  const current = typing[typing.part];
  const next = current === null ? (by === 1 ? 0 : size - 1) : (((current + by) % size) + size) % size;
  return { ...withPart(typing, next), firstDigit: false };
}

// The field after one of the keys that `isTimeFieldKey` names.
export function typeKey(typing: TimeTyping, key: string): TimeTyping {
  if (/^\d$/.test(key)) return typeDigit(typing, Number(key));
  switch (key) {
    case 'ArrowUp':
      return step(typing, 1);
    case 'ArrowDown':
      return step(typing, -1);
    case 'ArrowLeft':
    case 'Home':
      return { ...typing, part: 'hours', firstDigit: false };
    case 'ArrowRight':
    case 'End':
    case ':':
    case '.':
    case ' ':
      return { ...typing, part: 'minutes', firstDigit: false };
    case 'Backspace':
    case 'Delete':
      // A second Backspace in the cleared minutes goes on to the hours.
      if (key === 'Backspace' && typing.part === 'minutes' && typing.minutes === null)
        return { ...typing, hours: null, part: 'hours', firstDigit: false };
      return { ...withPart(typing, null), firstDigit: false };
    default:
      return typing;
  }
}

// Keys the field takes for itself; any other single character is swallowed, so letters never
// reach the text.
export function isTimeFieldKey(key: string): boolean {
  return /^\d$/.test(key) || ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', ':', '.', ' ', 'Backspace', 'Delete'].includes(key);
}

// A pasted or dropped time: "17:30", "1730" or "930".
export function readTypedTime(text: string): string | null {
  const match = /^\s*(\d{1,2}):?(\d{2})\s*$/.exec(text);
  if (match === null) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  return hours <= largest.hours && minutes <= largest.minutes ? shownTime({ hours, minutes }) : null;
}
