import type { ButtonHTMLAttributes } from 'preact';
import { classNames } from '../classNames';
import './Toggle.css';

export interface ToggleProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'onClick' | 'role'> {
  pressed: boolean;
  // Called with the opposite of `pressed` on every click; the caller decides what changes.
  onPressedChange: (pressed: boolean) => void;
}

// An on/off switch, announced as a switch with its checked state. Its name comes from the
// caller: a Label tied to its id, aria-labelledby or aria-label.
export function Toggle({ pressed, onPressedChange, class: extraClass, className, ...rest }: ToggleProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={pressed ? 'true' : 'false'}
      data-state={pressed ? 'on' : 'off'}
      class={classNames('toggle', extraClass, className)}
      onClick={() => onPressedChange(!pressed)}
      {...rest}
    >
      <span class="toggle__knob" aria-hidden="true" />
    </button>
  );
}
