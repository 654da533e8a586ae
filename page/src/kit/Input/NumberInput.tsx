import type { PartialInputHTMLAttributes, TargetedEvent, TargetedKeyboardEvent } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { classNames } from '../classNames';
import { leadingInteger } from './typedText';
import './Input.css';

export interface NumberInputProps
  extends Omit<PartialInputHTMLAttributes<HTMLInputElement>, 'type' | 'role' | 'value' | 'onInput' | 'min' | 'max' | 'inputMode'> {
  // The stored number, shown whenever the user is not typing in the field; none shows an empty
  // field.
  value: number | undefined;
  // Called on every change with the integer the typed text starts with, or null when it starts
  // with none; the caller decides what that stores.
  onNumber: (typed: number | null) => void;
  // Limit only stepping with the arrow keys: typed numbers are handed on as typed.
  min?: number;
  max?: number;
}

// A field for a whole number. It is a text field, not a number field: the engine's number field
// reports a lone "-" (or "2.") as "" and loses it, and writing the parsed number back into the
// field while the user types moves the caret, so "2.9" typed key by key became "92". So the text
// stays as typed while the field has the focus, and the field shows the stored number again
// when the user leaves it.
export function NumberInput({
  value,
  onNumber,
  min,
  max,
  class: extraClass,
  className,
  onBlur,
  onKeyDown,
  ...rest
}: NumberInputProps) {
  const [typed, setTyped] = useState<{ text: string | null }>({ text: null });
  const field = useRef<HTMLInputElement>(null);
  // An emptied field shows what is stored for it, selected, so that the next key replaces it
  // rather than being typed after it.
  const selectShown = useRef(false);

  useLayoutEffect(() => {
    const input = field.current;
    if (selectShown.current && input !== null && document.activeElement === input) input.select();
  });

  const show = (text: string | null, select = false) => {
    selectShown.current = select;
    setTyped({ text });
  };

  const input = (event: TargetedEvent<HTMLInputElement>) => {
    const text = event.currentTarget.value;
    show(text === '' ? null : text, text === '');
    onNumber(leadingInteger(text));
  };

  const keyDown = (event: TargetedKeyboardEvent<HTMLInputElement>) => {
    onKeyDown?.(event);
    if (event.defaultPrevented || (event.key !== 'ArrowUp' && event.key !== 'ArrowDown')) return;
    event.preventDefault();
    let next = (value ?? 0) + (event.key === 'ArrowUp' ? 1 : -1);
    if (min !== undefined) next = Math.max(min, next);
    if (max !== undefined) next = Math.min(max, next);
    show(null);
    onNumber(next);
  };

  return (
    <input
      {...rest}
      ref={field}
      type="text"
      inputMode="numeric"
      autoComplete="off"
      role="spinbutton"
      aria-valuenow={value}
      aria-valuemin={min}
      aria-valuemax={max}
      class={classNames('input', extraClass, className)}
      value={typed.text ?? (value === undefined ? '' : String(value))}
      onInput={input}
      onKeyDown={keyDown}
      onBlur={(event) => {
        show(null);
        onBlur?.(event);
      }}
    />
  );
}
