import { Check, ChevronDown } from 'lucide-preact';
import { useEffect, useId, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { classNames } from '../classNames';
import './Select.css';

export interface SelectOption {
  // Missing or empty: the label is the value.
  value?: string;
  label: string;
  disabled?: boolean;
}

export interface SelectProps {
  value: string;
  onChange: (value: string) => void;
  options: SelectOption[];
  disabled?: boolean;
  // The trigger's id, for a Label.
  id?: string;
  class?: string;
  'aria-label'?: string;
  'aria-labelledby'?: string;
}

export const emptySelectText = 'Select...';
export const noOptionsText = 'No options available';

export function optionValue(option: SelectOption): string {
  return option.value === undefined || option.value === '' ? option.label : option.value;
}

// What the closed trigger reads: the matching option, else the first one, else a prompt.
export function triggerText(options: readonly SelectOption[], value: string): string {
  const chosen = options.find((option) => optionValue(option) === value) ?? options[0];
  return chosen === undefined ? emptySelectText : chosen.label;
}

interface ListPlace {
  // The trigger's top and bottom edges; the list hangs from one of them.
  top: number;
  bottom: number;
  left: number;
  width: number;
  // Whether the list opens upwards, because the window has no room for it under the trigger.
  above: boolean;
}

// The list's greatest height (15rem) and its gap to the trigger (0.25rem), in pixels.
function listRoom(): number {
  const rem = Number.parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
  return 15.25 * rem;
}

// Where the open list goes: under the trigger, in the window's coordinates; over it when the
// window ends too close under the trigger and there is more room above.
function useListPlace(trigger: HTMLElement | null, open: boolean): ListPlace | null {
  const [place, setPlace] = useState<ListPlace | null>(null);
  useLayoutEffect(() => {
    if (!open || trigger === null) return undefined;
    const measure = () => {
      const box = trigger.getBoundingClientRect();
      const roomBelow = window.innerHeight - box.bottom;
      const above = roomBelow < listRoom() && box.top > roomBelow;
      setPlace({ top: box.top, bottom: box.bottom, left: box.left, width: box.width, above });
    };
    measure();
    // Any scrolling container may move the trigger; the list moves with it.
    window.addEventListener('scroll', measure, true);
    window.addEventListener('resize', measure);
    return () => {
      window.removeEventListener('scroll', measure, true);
      window.removeEventListener('resize', measure);
    };
  }, [trigger, open]);
  return place;
}

function listStyle(place: ListPlace): Record<string, string> {
  const across = { left: `${place.left}px`, width: `${place.width}px` };
  return place.above
    ? { ...across, bottom: `calc(${window.innerHeight - place.top}px + 0.25rem)` }
    : { ...across, top: `calc(${place.bottom}px + 0.25rem)` };
}

// A drop-down list drawn by the page, so that it looks the same on every system. The list is
// placed in the window's coordinates, so that a scrolling container around the control (a
// dialog's content) cannot cut it off. The options are buttons: Tab reaches them and Enter
// chooses, though the list has no arrow-key navigation.
export function Select({ value, onChange, options, disabled = false, id, class: extraClass, ...labelling }: SelectProps) {
  const [isOpen, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const listId = useId();
  const open = isOpen && !disabled;
  const place = useListPlace(triggerRef.current, open);

  // A press anywhere outside the control closes the list without a change.
  useEffect(() => {
    if (!open) return undefined;
    const onMouseDown = (event: MouseEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onMouseDown);
    return () => document.removeEventListener('mousedown', onMouseDown);
  }, [open]);

  const choose = (option: SelectOption) => {
    if (option.disabled) return;
    onChange(optionValue(option));
    setOpen(false);
  };

  return (
    <div class={classNames('select', extraClass)} ref={rootRef}>
      <button
        type="button"
        id={id}
        ref={triggerRef}
        class="select__trigger"
        aria-haspopup="listbox"
        aria-expanded={open ? 'true' : 'false'}
        aria-controls={open ? listId : undefined}
        data-state={open ? 'open' : 'closed'}
        disabled={disabled}
        onClick={() => setOpen(!open)}
        {...labelling}
      >
        <span class="select__value">{triggerText(options, value)}</span>
        <ChevronDown class="select__chevron" aria-hidden="true" />
      </button>
      {open && (
        <div
          class="select__list"
          id={listId}
          role="listbox"
          style={place === null ? undefined : listStyle(place)}
          {...labelling}
        >
          {options.length === 0 ? (
            <p class="select__empty">{noOptionsText}</p>
          ) : (
            options.map((option) => {
              const selected = optionValue(option) === value;
              return (
                <button
                  type="button"
                  key={optionValue(option)}
                  role="option"
                  class="select__option"
                  aria-selected={selected ? 'true' : 'false'}
                  aria-disabled={option.disabled ? 'true' : undefined}
                  disabled={option.disabled}
                  onClick={() => choose(option)}
                >
                  {selected && <Check class="select__check" aria-hidden="true" />}
                  {option.label}
                </button>
              );
            })
          )}
        </div>
      )}
    </div>
  );
}
