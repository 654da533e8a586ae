import { describe, expect, it } from 'vitest';
import { readTypedTime, shownTime, typeKey, typingOf, wholeTime } from './timeTyping';

// Keys typed one after another into a focused field that held `start`; a key name longer than
// one letter stands in braces.
function typed(start: string, keys: string): { shown: string; whole: string | null } {
  let typing = typingOf(start);
  for (const key of keys.match(/\{[^}]+\}|./g) ?? []) typing = typeKey(typing, key.replace(/^\{(.+)\}$/, '$1'));
  return { shown: shownTime(typing), whole: wholeTime(typing) };
}

describe('the time field typed key by key', () => {
  it.each([
    ['09:00', '1730', '17:30', '17:30'],
    ['09:00', '0815', '08:15', '08:15'],
    ['09:00', '08:15', '08:15', '08:15'],
    ['09:00', '930', '09:30', '09:30'],
    ['09:00', '2359', '23:59', '23:59'],
    ['09:00', '0000', '00:00', '00:00'],
    // 2 and then 5 make no hour: the 5 starts the hours again, and is a whole hour at once.
    ['09:00', '25', '05:00', '05:00'],
    ['09:00', '1', '01:00', '01:00'],
    // The minutes take their own pair anew after two digits; a 7 there is 07.
    ['09:00', '17307', '17:07', '17:07'],
    ['09:00', '{ArrowRight}45', '09:45', '09:45'],
    ['09:00', '{ArrowUp}', '10:00', '10:00'],
    ['23:00', '{ArrowUp}', '00:00', '00:00'],
    ['00:00', '{ArrowDown}', '23:00', '23:00'],
    ['09:00', '{ArrowRight}{ArrowDown}', '09:59', '09:59'],
    ['09:00', '{Backspace}', '--:00', null],
    ['09:00', '{ArrowRight}{Backspace}', '09:--', null],
    ['09:00', '{ArrowRight}{Backspace}{Backspace}', '--:--', null],
    ['09:00', '{Backspace}{ArrowUp}', '00:00', '00:00'],
    ['09:00', '{Backspace}{ArrowDown}', '23:00', '23:00'],
    ['09:00', '{Backspace}{ArrowRight}30', '--:30', null],
    ['09:00', 'x', '09:00', '09:00'],
    ['', '12', '12:--', null],
  ])('%s with %s typed shows %s and holds %s', (start, keys, shown, whole) => {
    expect(typed(start, keys)).toEqual({ shown, whole });
  });
});

describe('readTypedTime', () => {
  it.each([
    ['17:30', '17:30'],
    [' 1730 ', '17:30'],
    ['930', '09:30'],
    ['9:05', '09:05'],
    ['24:00', null],
    ['12:60', null],
    ['', null],
    ['12:3', null],
    ['noon', null],
  ])('reads %j as %s', (text, time) => {
    expect(readTypedTime(text)).toBe(time);
  });
});
