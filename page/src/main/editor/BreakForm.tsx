import { ChevronDown, ChevronUp } from 'lucide-preact';
import { useId, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { breakIcons, newBreakTemplate, type BreakDefinition, type BreakIcon } from '../../bridge';
import { Button, Input, Label, NumberInput, TimeInput, Toggle, breakIconComponent, classNames } from '../../kit';
import { newBreakId } from './breakId';
import { boundedBreak, toggleDay, validateBreak, type BreakFormErrors } from './breakFormRules';
import { holdsHiddenErrorAttribute, useFocusOnRefusal } from './useFocusOnRefusal';
import './BreakForm.css';
import { t, N_ } from '../../i18n';
import { weekdayText, weekdaysInOrder } from '../../i18n/formats';

export interface BreakFormProps {
  // The break to edit; absent when adding one.
  initialBreak?: BreakDefinition;
  // Receives the whole record once it passes the rules; the form stays as it is until the
  // caller closes it, and takes no second submit while the first is pending.
  onSubmit: (record: BreakDefinition) => void | Promise<void>;
  onCancel: () => void;
}

// The icons' names, for the buttons that choose them.
const iconNames: Record<BreakIcon, string> = {
  Coffee: N_('Coffee'),
  Eye: N_('Eye'),
  Footprints: N_('Footprints'),
  Move: N_('Move'),
  Users: N_('Users'),
  Moon: N_('Moon'),
  Heart: N_('Heart'),
  Bath: N_('Bath'),
};

type NumberKey = 'intervalMinutes' | 'durationSeconds' | 'skipAfterSeconds';

function startingRecord(initialBreak: BreakDefinition | undefined): BreakDefinition {
  if (initialBreak !== undefined) return structuredClone(initialBreak);
  return { id: newBreakId(), ...newBreakTemplate() };
}

// A section opened below the fold of a small window is scrolled into sight: as much of it as the
// window holds, without scrolling its own toggle out of sight above.
function useRevealOnOpen(
  open: boolean,
  toggle: { current: HTMLElement | null },
  body: { current: HTMLElement | null },
): void {
  useLayoutEffect(() => {
    if (!open) return;
    body.current?.scrollIntoView?.({ block: 'nearest' });
    toggle.current?.scrollIntoView?.({ block: 'nearest' });
  }, [open, toggle, body]);
}

// The editor of one break: a private copy of the record, checked only on submit.
export function BreakForm({ initialBreak, onSubmit, onCancel }: BreakFormProps) {
  const [record, setRecord] = useState(() => startingRecord(initialBreak));
  const [advancedOpen, setAdvancedOpen] = useState(false);
  const [errors, setErrors] = useState<BreakFormErrors>({});
  const pending = useRef(false);
  const formRef = useRef<HTMLFormElement>(null);
  const [refusals, setRefusals] = useState(0);
  useFocusOnRefusal(formRef, refusals);
  const ids = useId();
  const fieldId = (name: string) => `${ids}-${name}`;
  const advancedToggleRef = useRef<HTMLButtonElement>(null);
  const advancedBodyRef = useRef<HTMLDivElement>(null);
  useRevealOnOpen(advancedOpen, advancedToggleRef, advancedBodyRef);

  const change = (partial: Partial<BreakDefinition>) => setRecord((current) => ({ ...current, ...partial }));

  // Typed numbers are stored as typed, negatives included, and checked only on submit; a text
  // that starts with no integer stores 0.
  const changeNumber = (key: NumberKey) => (typed: number | null) => change({ [key]: typed ?? 0 });

  const submit = async (event: Event) => {
    event.preventDefault();
    if (pending.current) return;
    const found = validateBreak(record);
    setErrors(found);
    if (Object.keys(found).length > 0) {
      setRefusals((count) => count + 1);
      return;
    }
    pending.current = true;
    try {
      await onSubmit(boundedBreak(record));
    } finally {
      pending.current = false;
    }
  };

  const message = (key: keyof BreakFormErrors) =>
    errors[key] === undefined ? null : (
      <p class="break-form__error" id={fieldId(`${key}-error`)}>
        {errors[key]}
      </p>
    );
  const invalidProps = (key: 'name' | 'intervalMinutes' | 'durationSeconds') =>
    errors[key] === undefined ? {} : { 'aria-invalid': 'true' as const, 'aria-describedby': fieldId(`${key}-error`) };

  // The time message stands in the advanced section; while that is closed, its toggle carries the
  // message for a screen reader and takes the focus in the fields' place.
  const timeErrorHidden = errors.time !== undefined && !advancedOpen;
  const hiddenTimeError = timeErrorHidden
    ? { 'aria-describedby': fieldId('hidden-time-error'), [holdsHiddenErrorAttribute]: '' }
    : {};
  const timeInvalidProps =
    errors.time === undefined ? {} : { 'aria-invalid': 'true' as const, 'aria-describedby': fieldId('time-error') };

  const requiredNumberField = (key: 'intervalMinutes' | 'durationSeconds', label: string) => (
    <div class="break-form__field">
      <Label htmlFor={fieldId(key)}>{label}</Label>
      <NumberInput id={fieldId(key)} min={1} value={record[key]} onNumber={changeNumber(key)} {...invalidProps(key)} />
      {message(key)}
    </div>
  );

  return (
    // The rules here replace the browser's own checks, so that typed values reach them as typed.
    <form class="break-form" noValidate onSubmit={submit} ref={formRef}>
      <div class="break-form__fields">
        <div class="break-form__field">
          <Label htmlFor={fieldId('name')}>{t('Break Name')}</Label>
          <Input
            id={fieldId('name')}
            placeholder={t('e.g. Hydration Time')}
            value={record.name}
            onInput={(event) => change({ name: event.currentTarget.value })}
            {...invalidProps('name')}
          />
          {message('name')}
        </div>
        <div class="break-form__field">
          <Label htmlFor={fieldId('description')}>{t('Description (Optional)')}</Label>
          <Input
            id={fieldId('description')}
            placeholder={t('e.g. Drink a glass of water')}
            value={record.description}
            onInput={(event) => change({ description: event.currentTarget.value })}
          />
        </div>
        <div class="break-form__field" role="group" aria-labelledby={fieldId('icon')}>
          <span class="label" id={fieldId('icon')}>
            {t('Icon')}
          </span>
          <div class="break-form__icons">
            {breakIcons.map((key) => {
              const Icon = breakIconComponent(key);
              const chosen = record.icon === key;
              return (
                <button
                  type="button"
                  key={key}
                  class={classNames('break-form__choice', 'break-form__icon', chosen && 'break-form__choice--chosen')}
                  aria-label={t(iconNames[key])}
                  title={t(iconNames[key])}
                  aria-pressed={chosen ? 'true' : 'false'}
                  onClick={() => change({ icon: key })}
                >
                  <Icon class="break-form__icon-image" />
                </button>
              );
            })}
          </div>
        </div>
        <div class="break-form__columns">
          {requiredNumberField('intervalMinutes', t('Interval (minutes)'))}
          {requiredNumberField('durationSeconds', t('Duration (seconds)'))}
        </div>
      </div>

      <div class="break-form__advanced">
        <button
          type="button"
          class="break-form__advanced-toggle"
          ref={advancedToggleRef}
          aria-expanded={advancedOpen ? 'true' : 'false'}
          aria-controls={fieldId('advanced')}
          onClick={() => setAdvancedOpen(!advancedOpen)}
          {...hiddenTimeError}
        >
          {advancedOpen ? <ChevronUp class="break-form__chevron" /> : <ChevronDown class="break-form__chevron" />}
          {t('Advanced Settings')}
        </button>
        {timeErrorHidden && (
          <span class="visually-hidden" id={fieldId('hidden-time-error')}>
            {errors.time}
          </span>
        )}
        {advancedOpen && (
          <div class="break-form__advanced-body" id={fieldId('advanced')} ref={advancedBodyRef}>
            <div class="break-form__field" role="group" aria-labelledby={fieldId('days')}>
              <span class="label" id={fieldId('days')}>
                {t('Active Days')}
              </span>
              <div class="break-form__days">
                {weekdaysInOrder().map((day) => {
                  const chosen = record.activeDays.includes(day);
                  return (
                    <button
                      type="button"
                      key={day}
                      class={classNames('break-form__choice', 'break-form__day', chosen && 'break-form__choice--chosen')}
                      aria-pressed={chosen ? 'true' : 'false'}
                      onClick={() => change({ activeDays: toggleDay(record.activeDays, day) })}
                    >
                      {weekdayText(day, 'short')}
                    </button>
                  );
                })}
              </div>
            </div>
            <div class="break-form__times">
              <div class="break-form__columns">
                <div class="break-form__field">
                  <Label htmlFor={fieldId('start')}>{t('Start Time')}</Label>
                  <TimeInput
                    id={fieldId('start')}
                    value={record.startTime}
                    onTime={(startTime) => change({ startTime })}
                    {...timeInvalidProps}
                  />
                </div>
                <div class="break-form__field">
                  <Label htmlFor={fieldId('end')}>{t('End Time')}</Label>
                  <TimeInput
                    id={fieldId('end')}
                    value={record.endTime}
                    onTime={(endTime) => change({ endTime })}
                    {...timeInvalidProps}
                  />
                </div>
              </div>
              {message('time')}
            </div>
            <div class="break-form__columns">
              <div class="break-form__field">
                <Label htmlFor={fieldId('skip')}>{t('Skip Lock (seconds)')}</Label>
                <NumberInput
                  id={fieldId('skip')}
                  min={0}
                  value={record.skipAfterSeconds}
                  onNumber={changeNumber('skipAfterSeconds')}
                  aria-describedby={fieldId('skip-hint')}
                />
                <p class="break-form__tiny-hint" id={fieldId('skip-hint')}>
                  {t('Time before skip is allowed.')}
                </p>
              </div>
            </div>
            <div class="break-form__switch-row">
              <div class="break-form__switch-texts">
                <Label htmlFor={fieldId('sound')}>{t('Play Sound')}</Label>
                <p class="break-form__hint" id={fieldId('sound-hint')}>
                  {t('Play a notification sound when break starts.')}
                </p>
              </div>
              <Toggle
                id={fieldId('sound')}
                aria-describedby={fieldId('sound-hint')}
                pressed={record.soundEnabled}
                onPressedChange={(soundEnabled) => change({ soundEnabled })}
              />
            </div>
          </div>
        )}
      </div>

      <div class="break-form__buttons">
        <Button variant="ghost" onClick={onCancel}>
          {t('Cancel')}
        </Button>
        <Button type="submit">{initialBreak === undefined ? t('Add Break') : t('Save Changes')}</Button>
      </div>
    </form>
  );
}
