import type { ButtonHTMLAttributes, ComponentChildren } from 'preact';
import './Button.css';

export type ButtonVariant = 'primary' | 'secondary' | 'outline' | 'ghost';
export type ButtonSize = 'sm' | 'md' | 'lg' | 'icon';

export interface ButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'size'> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  children?: ComponentChildren;
}

// A text button. The caller's class comes last so that its styling wins over the button's own.
export function Button({ variant = 'primary', size = 'md', class: extraClass, className, type, ...rest }: ButtonProps) {
  const classes = ['button', `button--${variant}`, `button--${size}`, extraClass, className].filter(Boolean).join(' ');
  return <button type={type ?? 'button'} class={classes} {...rest} />;
}
