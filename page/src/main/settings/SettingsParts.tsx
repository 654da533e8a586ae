// The pieces every settings card is made of: the card with its titled header, a switch row and
// a labelled number field with its hint.
import type { ComponentChildren } from 'preact';
import type { LucideIcon } from 'lucide-preact';
import { useId } from 'preact/hooks';
import type { GlobalSettings } from '../../bridge';
import { Card, CardContent, CardDescription, CardHeader, CardTitle, Label, NumberInput, Toggle, classNames } from '../../kit';

// What each card gets: the record on show and the write of one changed field.
export interface SettingsSectionProps {
  settings: GlobalSettings;
  update: (partial: Partial<GlobalSettings>) => void;
}

export interface SettingsCardProps {
  title: string;
  description: string;
  icon?: LucideIcon;
  children?: ComponentChildren;
}

export function SettingsCard({ title, description, icon: Icon, children }: SettingsCardProps) {
  return (
    <Card>
      <CardHeader>
        <CardTitle level={2} class="settings-card__title">
          {Icon !== undefined && <Icon class="settings-card__icon" />}
          {title}
        </CardTitle>
        <CardDescription>{description}</CardDescription>
      </CardHeader>
      <CardContent class="settings-card__rows">{children}</CardContent>
    </Card>
  );
}

export interface SwitchRowProps {
  label: string;
  hint: string;
  pressed: boolean;
  onPressedChange: (pressed: boolean) => void;
}

// A label over a hint on the left and the switch on the right; the switch is named by the label
// and described by the hint, and clicking the label flips it too.
export function SwitchRow({ label, hint, pressed, onPressedChange }: SwitchRowProps) {
  const id = useId();
  return (
    <div class="settings-row">
      <div class="settings-row__text">
        <Label htmlFor={id} id={`${id}-label`} class="settings-row__label">
          {label}
        </Label>
        <p class="settings-hint" id={`${id}-hint`}>
          {hint}
        </p>
      </div>
      <Toggle
        id={id}
        pressed={pressed}
        onPressedChange={onPressedChange}
        aria-labelledby={`${id}-label`}
        aria-describedby={`${id}-hint`}
      />
    </div>
  );
}

export interface NumberFieldProps {
  label: string;
  hint: string;
  value: number;
  min?: number;
  max?: number;
  class?: string;
  // Given the integer the typed text starts with (null when none) on every keystroke.
  onNumber: (typed: number | null) => void;
}

export function NumberField({ label, hint, value, min, max, class: extraClass, onNumber }: NumberFieldProps) {
  const id = useId();
  return (
    <div class={classNames('settings-field', extraClass)}>
      <Label htmlFor={id}>{label}</Label>
      <NumberInput id={id} min={min} max={max} value={value} aria-describedby={`${id}-hint`} onNumber={onNumber} />
      <p class="settings-hint" id={`${id}-hint`}>
        {hint}
      </p>
    </div>
  );
}
