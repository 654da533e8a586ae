import type { HeadingHTMLAttributes, HTMLAttributes } from 'preact';
import { classNames } from '../classNames';
import './Card.css';

type DivProps = HTMLAttributes<HTMLDivElement>;

export function Card({ class: extraClass, className, ...rest }: DivProps) {
  return <div class={classNames('card', extraClass, className)} {...rest} />;
}

export function CardHeader({ class: extraClass, className, ...rest }: DivProps) {
  return <div class={classNames('card__header', extraClass, className)} {...rest} />;
}

export function CardTitle({ class: extraClass, className, ...rest }: HeadingHTMLAttributes<HTMLHeadingElement>) {
  return <h3 class={classNames('card__title', extraClass, className)} {...rest} />;
}

export function CardDescription({ class: extraClass, className, ...rest }: HTMLAttributes<HTMLParagraphElement>) {
  return <p class={classNames('card__description', extraClass, className)} {...rest} />;
}

export function CardContent({ class: extraClass, className, ...rest }: DivProps) {
  return <div class={classNames('card__content', extraClass, className)} {...rest} />;
}
