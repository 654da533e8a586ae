// How the time field reads keys, kept pure so that each rule can be checked against a table of
// cases. The field has two parts, the hours and the minutes; one of them is the part being typed.
// Digits fill the hours, then the minutes, as on a clock: "1730" is 17:30, "930" is 09:30.

export type TimePart = 'hours' | 'minutes' | 'period';

// The clock the field shows. On the 12-hour clock a third part follows the minutes: the locale's
// words for before and after noon, which ArrowUp and ArrowDown or their first letters switch. The
// field holds the 24-hour time either way.
export interface TimeClock {
  twelveHours: boolean;
  am: string;
  pm: string;
}

export const twentyFourHours: TimeClock = { twelveHours: false, am: '', pm: '' };

export interface TimeTyping {
  // null: the part is cleared.
  hours: number | null;
  minutes: number | null;
  part: TimePart;
  // One digit of the part has been typed and a second may follow it.
  firstDigit: boolean;
  // On the 12-hour clock, the half of the day while the hours are cleared.
  afternoon?: boolean;
}

const largest: Record<'hours' | 'minutes', number> = { hours: 23, minutes: 59 };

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

const isAfternoon = (typing: Pick<TimeTyping, 'hours' | 'afternoon'>) =>
  typing.hours === null ? typing.afternoon === true : typing.hours >= 12;

// What the field shows: a cleared part reads "--", so the field never shows a time it does not hold.
export function shownTime(
  { hours, minutes, afternoon }: Pick<TimeTyping, 'hours' | 'minutes' | 'afternoon'>,
  clock: TimeClock = twentyFourHours,
): string {
  if (!clock.twelveHours) return `${twoDigits(hours)}:${twoDigits(minutes)}`;
  const period = isAfternoon({ hours, afternoon }) ? clock.pm : clock.am;
  return `${twoDigits(hours === null ? null : hours % 12 || 12)}:${twoDigits(minutes)} ${period}`;
}

// Where each part stands in the text shownTime gives.
export function partRange(part: TimePart, clock: TimeClock = twentyFourHours): [number, number] {
  if (part === 'hours') return [0, 2];
  if (part === 'minutes' || !clock.twelveHours) return [3, 5];
  return [6, 6 + Math.max(clock.pm.length, clock.am.length)];
}

// The whole time the parts make, on the 24-hour clock, or null while a part is cleared.
export function wholeTime(typing: TimeTyping): string | null {
  if (typing.hours === null || typing.minutes === null) return null;
  if (typing.hours > largest.hours || typing.minutes > largest.minutes) return null;
  return shownTime({ hours: typing.hours, minutes: typing.minutes });
}

function withPart(typing: TimeTyping, value: number | null): TimeTyping {
  return typing.part === 'hours' ? { ...typing, hours: value } : { ...typing, minutes: value };
}

// 1 … 12 typed on the 12-hour clock, kept in the half of the day the field shows.
function typeTwelveHourDigit(typing: TimeTyping, digit: number): TimeTyping {
  const offset = isAfternoon(typing) ? 12 : 0;
  const current = typing.hours === null ? null : typing.hours % 12 || 12;
  if (typing.firstDigit && current !== null && current * 10 + digit >= 1 && current * 10 + digit <= 12) {
    return { ...typing, hours: ((current * 10 + digit) % 12) + offset, part: 'minutes', firstDigit: false };
  }
  // "0" waits for a second digit; "1" may be 1, 10, 11 or 12; "2" to "9" are whole at once.
  if (digit <= 1) return { ...typing, hours: digit === 0 ? null : 1 + offset, firstDigit: digit === 1 || digit === 0, afternoon: isAfternoon(typing) };
  return { ...typing, hours: digit + offset, part: 'minutes', firstDigit: false };
}

function withHalfOfDay(typing: TimeTyping, afternoon: boolean): TimeTyping {
  if (typing.hours === null) return { ...typing, afternoon, firstDigit: false };
  return { ...typing, hours: (typing.hours % 12) + (afternoon ? 12 : 0), firstDigit: false };
}

const twelveHourParts: TimePart[] = ['hours', 'minutes', 'period'];

function typeTwelveHourKey(typing: TimeTyping, key: string, clock: TimeClock): TimeTyping {
  const index = twelveHourParts.indexOf(typing.part);
  const firstLetter = (text: string) => text.charAt(0).toLocaleLowerCase();
  if (typing.part === 'period') {
    if (key === 'ArrowUp' || key === 'ArrowDown') return withHalfOfDay(typing, !isAfternoon(typing));
    if (/^\d$/.test(key)) return typing;
  }
  if (key.length === 1 && key.toLocaleLowerCase() === firstLetter(clock.am) && firstLetter(clock.am) !== firstLetter(clock.pm))
    return { ...withHalfOfDay(typing, false), part: 'period' };
  if (key.length === 1 && key.toLocaleLowerCase() === firstLetter(clock.pm) && firstLetter(clock.am) !== firstLetter(clock.pm))
    return { ...withHalfOfDay(typing, true), part: 'period' };
  switch (key) {
    case 'ArrowLeft':
      return { ...typing, part: twelveHourParts[Math.max(0, index - 1)], firstDigit: false };
    case 'ArrowRight':
      return { ...typing, part: twelveHourParts[Math.min(2, index + 1)], firstDigit: false };
    case 'End':
      return { ...typing, part: 'period', firstDigit: false };
    case 'Backspace':
    case 'Delete':
      if (typing.part === 'period') return { ...typing, part: 'minutes', firstDigit: false };
      // Cleared hours keep the half of the day the field showed.
      return { ...typeKey(typing, key), afternoon: isAfternoon(typing) };
    default:
      if (typing.part === 'hours' && /^\d$/.test(key)) return typeTwelveHourDigit(typing, Number(key));
      return typeKey(typing, key);
  }
}

function typeDigit(typing: TimeTyping, digit: number): TimeTyping {
  const max = largest[numberPart(typing.part)];
  const current = typing[numberPart(typing.part)];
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

// The part a digit or a step changes: the period has neither.
const numberPart = (part: TimePart) => (part === 'period' ? 'minutes' : part);

function step(typing: TimeTyping, by: 1 | -1): TimeTyping {
  const size = largest[numberPart(typing.part)] + 1;
  const current = typing[numberPart(typing.part)];
  const next = current === null ? (by === 1 ? 0 : size - 1) : (((current + by) % size) + size) % size;
  return { ...withPart(typing, next), firstDigit: false };
}

// The field after one of the keys that `isTimeFieldKey` names.
export function typeKey(typing: TimeTyping, key: string, clock: TimeClock = twentyFourHours): TimeTyping {
  if (clock.twelveHours) return typeTwelveHourKey(typing, key, clock);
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
export function isTimeFieldKey(key: string, clock: TimeClock = twentyFourHours): boolean {
  if (clock.twelveHours && key.length === 1 && [clock.am, clock.pm].some((word) => word.charAt(0).toLocaleLowerCase() === key.toLocaleLowerCase()))
    return true;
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
