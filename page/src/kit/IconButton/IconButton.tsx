import type { ButtonHTMLAttributes, ComponentChildren } from 'preact';
import type { ButtonVariant } from '../Button/Button';
import { classNames } from '../classNames';
import '../Button/Button.css';
import './IconButton.css';

export type IconButtonSize = 'sm' | 'md' | 'lg';

export interface IconButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'size'> {
  variant?: ButtonVariant;
  size?: IconButtonSize;
  // Shown as the tooltip; it is also the button's accessible name, since an icon has none.
  title?: string;
  children?: ComponentChildren;
}

// A button that holds only an icon.
export function IconButton({ variant = 'ghost', size = 'md', class: extraClass, className, type, ...rest }: IconButtonProps) {
  const classes = classNames('button', `button--${variant}`, `icon-button--${size}`, extraClass, className);
  return <button type={type ?? 'button'} class={classes} {...rest} />;
}
