import type { PartialInputHTMLAttributes } from 'preact';
import { classNames } from '../classNames';
import './Slider.css';

export interface SliderProps extends Omit<PartialInputHTMLAttributes<HTMLInputElement>, 'type' | 'role' | 'value' | 'onInput' | 'onChange' | 'min' | 'max' | 'step'> {
  value: number;
  onValueChange: (value: number) => void;
  min?: number;
  max?: number;
  step?: number;
}

// A full-width range control; 0 to 100 in steps of 1 unless the caller says otherwise.
export function Slider({ value, onValueChange, min = 0, max = 100, step = 1, class: extraClass, className, ...rest }: SliderProps) {
  return (
    <input
      type="range"
      class={classNames('slider', extraClass, className)}
      min={min}
      max={max}
      step={step}
      value={value}
      onInput={(event) => onValueChange(Number(event.currentTarget.value))}
      {...rest}
    />
  );
}
