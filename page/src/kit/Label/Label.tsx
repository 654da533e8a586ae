import type { LabelHTMLAttributes } from 'preact';
import { classNames } from '../classNames';
import './Label.css';

export interface LabelProps extends LabelHTMLAttributes<HTMLLabelElement> {
  // The id of the field it names; clicking the label focuses (or presses) that field.
  htmlFor: string;
}

export function Label({ htmlFor, class: extraClass, className, ...rest }: LabelProps) {
  return <label for={htmlFor} class={classNames('label', extraClass, className)} {...rest} />;
}
