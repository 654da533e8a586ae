import type { InputHTMLAttributes, PartialInputHTMLAttributes } from 'preact';
import { classNames } from '../classNames';
import './Input.css';

export interface InputProps extends Omit<PartialInputHTMLAttributes<HTMLInputElement>, 'type' | 'role'> {
  // Whole numbers have a field of their own, NumberInput.
  type?: 'text' | 'time';
}

// A one-line field of the type its caller names. A field marked aria-invalid draws its border
// in the destructive colour.
export function Input({ type = 'text', class: extraClass, className, ...rest }: InputProps) {
  const attributes = { ...rest, type, class: classNames('input', extraClass, className) } as InputHTMLAttributes<HTMLInputElement>;
  return <input {...attributes} />;
}
