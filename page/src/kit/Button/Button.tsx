import type { ButtonHTMLAttributes, ComponentChildren } from 'preact';
import { classNames } from '../classNames';
import './Button.css';

export type ButtonVariant = 'primary' | 'secondary' | 'outline' | 'ghost';
export type ButtonSize = 'sm' | 'md' | 'lg' | 'icon';

export interface ButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'size'> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  children?: ComponentChildren;
}

// A text button.
export function Button({ variant = 'primary', size = 'md', class: extraClass, className, type, ...rest }: ButtonProps) {
  const classes = classNames('button', 'button--text', `button--${variant}`, `button--${size}`, extraClass, className);
  return <button type={type ?? 'button'} class={classes} {...rest} />;
}
