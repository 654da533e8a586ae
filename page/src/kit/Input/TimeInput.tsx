import type { TargetedEvent, TargetedKeyboardEvent } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { Input, type InputProps } from './Input';
import { timeFieldClock } from '../../i18n/formats';
import {
  isTimeFieldKey,
  partRange,
  readTypedTime,
  shownTime,
  typeKey,
  typingOf,
  wholeTime,
  type TimeTyping,
} from './timeTyping';

export interface TimeInputProps extends Omit<InputProps, 'type' | 'value' | 'onInput'> {
  // HH:MM on the 24-hour clock.
  value: string;
  // Called with each whole time the user sets. While a part is cleared nothing is handed on: the
  // stored time stays the last whole one, and the field shows it again when the user leaves it.
  onTime: (time: string) => void;
}

// A field for a time of day, drawn by the page rather than the engine, whose own time control
// read "1730" as 23:00 and showed a cleared part in grey over the stored time. It is a text field
// with one part selected at a time: digits fill the hours, then the minutes; the arrow keys step
// the selected part up and down or move between the parts; Backspace clears the part. What it
// shows is always what it holds ("--" for a cleared part).
export function TimeInput({ value, onTime, onBlur, onFocus, onKeyDown, ...rest }: TimeInputProps) {
  // While the user types; null shows the stored time.
  const [typing, setTyping] = useState<TimeTyping | null>(null);
  const field = useRef<HTMLInputElement>(null);
  // The locale's clock: "14:30", or "02:30 PM" where the locale reads twelve hours.
  const clock = timeFieldClock();
  const shown = typing === null && !clock.twelveHours ? value : shownTime(typing ?? typingOf(value), clock);

  // The part being typed stays selected, so the user sees where the next digit goes.
  useLayoutEffect(() => {
    const input = field.current;
    if (typing === null || input === null || document.activeElement !== input) return;
    const [start, end] = partRange(typing.part, clock);
    input.setSelectionRange(start, end);
  });

  const apply = (next: TimeTyping) => {
    setTyping(next);
    const whole = wholeTime(next);
    if (whole !== null && whole !== value) onTime(whole);
  };

  return (
    <Input
      {...rest}
      ref={field}
      type="text"
      inputMode="numeric"
      autoComplete="off"
      spellcheck={false}
      value={shown}
      onFocus={(event) => {
        setTyping(typingOf(value));
        onFocus?.(event);
      }}
      onClick={(event) => {
        // A click selects the part it lands on.
        const input = event.currentTarget;
        const at = input.selectionStart ?? 0;
        const part = clock.twelveHours && at >= partRange('period', clock)[0] ? 'period' : at >= partRange('minutes')[0] ? 'minutes' : 'hours';
        setTyping((current) => ({ ...(current ?? typingOf(value)), part, firstDigit: false }));
      }}
      onKeyDown={(event: TargetedKeyboardEvent<HTMLInputElement>) => {
        onKeyDown?.(event);
        if (event.defaultPrevented || event.altKey || event.metaKey) return;
        if (event.ctrlKey) {
          // Select All starts over at the hours, as the field's own beginning.
          if (event.key === 'a' || event.key === 'A') {
            event.preventDefault();
            setTyping({ ...(typing ?? typingOf(value)), part: 'hours', firstDigit: false });
          }
          return;
        }
        if (isTimeFieldKey(event.key, clock)) {
          event.preventDefault();
          apply(typeKey(typing ?? typingOf(value), event.key, clock));
        } else if (event.key.length === 1) {
          event.preventDefault();
        }
      }}
      onInput={(event: TargetedEvent<HTMLInputElement>) => {
        // Text that reached the field another way (pasted, dropped, set by a tool): a whole time
        // is taken, anything else is undone.
        const typed = readTypedTime(event.currentTarget.value);
        const next = typed === null ? (typing ?? typingOf(value)) : typingOf(typed, typing?.part);
        event.currentTarget.value = shownTime(next, clock);
        apply(next);
      }}
      onBlur={(event) => {
        setTyping(null);
        onBlur?.(event);
      }}
    />
  );
}
