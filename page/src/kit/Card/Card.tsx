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

export interface CardTitleProps extends HeadingHTMLAttributes<HTMLHeadingElement> {
  // The heading's level in the page's outline: 2 for cards right under the view's title.
  level?: 2 | 3;
}

export function CardTitle({ level = 3, class: extraClass, className, ...rest }: CardTitleProps) {
  const Heading = level === 2 ? 'h2' : 'h3';
  return <Heading class={classNames('card__title', extraClass, className)} {...rest} />;
}

export function CardDescription({ class: extraClass, className, ...rest }: HTMLAttributes<HTMLParagraphElement>) {
  return <p class={classNames('card__description', extraClass, className)} {...rest} />;
}

export function CardContent({ class: extraClass, className, ...rest }: DivProps) {
  return <div class={classNames('card__content', extraClass, className)} {...rest} />;
}
