import type { TargetedEvent } from 'preact';
import { Input, type InputProps } from './Input';
import { isClockTime } from './typedText';

export interface TimeInputProps extends Omit<InputProps, 'type' | 'value' | 'onInput'> {
  // HH:MM on the 24-hour clock.
  value: string;
  // Called with each whole time the user sets. A field with a part cleared reports "", which is
  // never handed on: the stored time stays the last whole one.
  onTime: (time: string) => void;
}

export function TimeInput({ value, onTime, onBlur, ...rest }: TimeInputProps) {
  return (
    <Input
      {...rest}
      type="time"
      value={value}
      onInput={(event: TargetedEvent<HTMLInputElement>) => {
        const time = event.currentTarget.value;
        if (isClockTime(time)) onTime(time);
      }}
      onBlur={(event) => {
        // A part left cleared would show a time that is not the stored one.
        if (event.currentTarget.value !== value) event.currentTarget.value = value;
        onBlur?.(event);
      }}
    />
  );
}
