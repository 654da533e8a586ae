import { Check, ChevronDown } from 'lucide-preact';
import { useEffect, useId, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { classNames } from '../classNames';
import { firstEnabled, lastEnabled, pageActive, stepActive, typeAheadMatch } from './listNavigation';
import './Select.css';
import { t, N_ } from '../../i18n';

export interface SelectOption<V extends string = string> {
  // Missing or empty: the label is the value.
  value?: V;
  label: string;
  disabled?: boolean;
  // Other words that typing finds the option by, besides its label's start.
  searchWords?: readonly string[];
}

export interface SelectProps<V extends string = string> {
  value: V;
  onChange: (value: V) => void;
  options: readonly SelectOption<V>[];
  disabled?: boolean;
  // The trigger's id, for a Label.
  id?: string;
  class?: string;
  'aria-label'?: string;
  'aria-labelledby'?: string;
  'aria-describedby'?: string;
}

export const emptySelectText = N_('Select...');
export const noOptionsText = N_('No options available');

// An option without a value stands for its label, so a list that leaves values out is a list of
// plain texts.
export function optionValue<V extends string>(option: SelectOption<V>): V {
  return option.value === undefined || option.value === '' ? (option.label as V) : option.value;
}

// What the closed trigger reads: the matching option, else the first one, else a prompt.
export function triggerText<V extends string>(options: readonly SelectOption<V>[], value: V): string {
  const chosen = options.find((option) => optionValue(option) === value) ?? options[0];
  return chosen === undefined ? t(emptySelectText) : chosen.label;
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

// Letters typed within this time of the last one's result being drawn form one search text.
const typeAheadMilliseconds = 700;
// How many options PageUp and PageDown move over.
const pageSize = 10;

function isTypeAheadKey(event: KeyboardEvent): boolean {
  return event.key.length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey;
}

// Inside a dialog Escape belongs to the dialog, which closes with any open list in it.
function insideDialog(element: Element | null): boolean {
  return element?.closest('[role="dialog"]') != null;
}

// The name the open list takes: the trigger's own label.
function listName(trigger: HTMLButtonElement | null, ariaLabel: string | undefined): string | undefined {
  if (ariaLabel !== undefined) return ariaLabel;
  const label = trigger?.labels?.[0]?.textContent?.trim();
  return label === undefined || label === '' ? undefined : label;
}

// A drop-down list drawn by the page, so that it looks the same on every system. The list is
// placed in the window's coordinates, so that a scrolling container around the control (a
// dialog's content) cannot cut it off.
//
// The keyboard follows a system's list box: the trigger is the one Tab stop and keeps the focus
// while the list is open (the list's active option is its aria-activedescendant). Arrow keys,
// Home, End, PageUp, PageDown and typed letters move the active option; Enter or Space choose it;
// Tab and Escape close the list without a change, except that inside a dialog Escape is left to
// the dialog.
export function Select<V extends string = string>({
  value,
  onChange,
  options,
  disabled = false,
  id,
  class: extraClass,
  ...labelling
}: SelectProps<V>) {
  const [isOpen, setOpen] = useState(false);
  const [active, setActive] = useState(-1);
  const [name, setName] = useState<string | undefined>(undefined);
  const rootRef = useRef<HTMLDivElement>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const typed = useRef({ text: '', at: 0 });
  const listId = useId();
  const optionId = (index: number) => `${listId}-option-${index}`;
  const open = isOpen && !disabled;
  const hasOptions = options.length > 0;
  const place = useListPlace(triggerRef.current, open);
  const activeIndex = open && active >= 0 && active < options.length ? active : -1;

  // A press anywhere outside the control closes the list without a change.
  useEffect(() => {
    if (!open) return undefined;
    const onMouseDown = (event: MouseEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onMouseDown);
    return () => document.removeEventListener('mousedown', onMouseDown);
  }, [open]);

  // The pause between typed letters counts from when the last one's result was on screen: a long
  // list can take a while to open, and a letter typed meanwhile waits for it and still belongs to
  // the same search.
  useEffect(() => {
    if (typed.current.text !== '') typed.current.at = Date.now();
  });

  // The active option stays in sight while the keys move it through a long list.
  useLayoutEffect(() => {
    if (activeIndex < 0) return;
    const option = listRef.current?.querySelector<HTMLElement>(`[data-index="${activeIndex}"]`);
    option?.scrollIntoView?.({ block: 'nearest' });
  }, [activeIndex, open]);

  // Opens with the chosen option active, or the first one that can be chosen.
  const openList = (startAt?: number) => {
    const chosen = options.findIndex((option) => optionValue(option) === value && !option.disabled);
    setActive(startAt ?? (chosen >= 0 ? chosen : firstEnabled(options)));
    setName(listName(triggerRef.current, labelling['aria-label']));
    setOpen(true);
  };

  const close = () => {
    typed.current = { text: '', at: 0 };
    setOpen(false);
  };

  const choose = (option: SelectOption<V>) => {
    if (option.disabled) return;
    onChange(optionValue(option));
    close();
    triggerRef.current?.focus();
  };

  const typeAhead = (letter: string, from: number): number => {
    const now = Date.now();
    const text = now - typed.current.at <= typeAheadMilliseconds ? typed.current.text + letter : letter;
    typed.current = { text, at: now };
    const match = typeAheadMatch(options, from, text);
    return match >= 0 ? match : from;
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (disabled) return;
    if (!open) {
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        openList();
      } else if (isTypeAheadKey(event) && event.key !== ' ') {
        // A letter on the closed trigger opens the list at the first option it leads to.
        const chosen = options.findIndex((option) => optionValue(option) === value);
        openList(typeAhead(event.key, chosen));
      }
      // Enter and Space click the trigger, which opens the list.
      return;
    }
    const move = (index: number) => {
      event.preventDefault();
      setActive(index);
    };
    switch (event.key) {
      case 'ArrowDown':
        return move(stepActive(options, activeIndex, 1));
      case 'ArrowUp':
        return move(stepActive(options, activeIndex, -1));
      case 'Home':
        return move(firstEnabled(options));
      case 'End':
        return move(lastEnabled(options));
      case 'PageDown':
        return move(pageActive(options, activeIndex, 1, pageSize));
      case 'PageUp':
        return move(pageActive(options, activeIndex, -1, pageSize));
      case 'Tab':
        // The focus goes on to the next control as usual.
        close();
        return;
      case 'Escape':
        if (insideDialog(rootRef.current)) return;
        event.preventDefault();
        close();
        return;
      case 'Enter':
      case ' ': {
        // A space inside a typed search is part of it.
        if (event.key === ' ' && typed.current.text !== '' && Date.now() - typed.current.at <= typeAheadMilliseconds) {
          return move(typeAhead(' ', activeIndex));
        }
        event.preventDefault();
        const option = options[activeIndex];
        if (option === undefined) close();
        else choose(option);
        return;
      }
      default:
        if (isTypeAheadKey(event)) move(typeAhead(event.key, activeIndex));
    }
  };

  // Focus taken elsewhere (by a script, or a click on another control) closes the list.
  const onFocusOut = (event: FocusEvent) => {
    const next = event.relatedTarget as Node | null;
    if (next !== null && !rootRef.current?.contains(next)) close();
  };

  return (
    <div class={classNames('select', extraClass)} ref={rootRef} onFocusOut={onFocusOut}>
      <button
        type="button"
        id={id}
        ref={triggerRef}
        class="select__trigger"
        role="combobox"
        aria-haspopup="listbox"
        aria-expanded={open ? 'true' : 'false'}
        aria-controls={open ? listId : undefined}
        aria-activedescendant={activeIndex >= 0 ? optionId(activeIndex) : undefined}
        data-state={open ? 'open' : 'closed'}
        disabled={disabled}
        onClick={() => (open ? close() : openList())}
        onKeyDown={onKeyDown}
        {...labelling}
      >
        <span class="select__value">{triggerText(options, value)}</span>
        <ChevronDown class="select__chevron" aria-hidden="true" />
      </button>
      {open && (
        <div
          class="select__list"
          id={listId}
          ref={listRef}
          role={hasOptions ? 'listbox' : undefined}
          aria-label={hasOptions && labelling['aria-labelledby'] === undefined ? name : undefined}
          aria-labelledby={hasOptions ? labelling['aria-labelledby'] : undefined}
          style={place === null ? undefined : listStyle(place)}
          // The focus stays on the trigger while the pointer works in the list.
          onMouseDown={(event) => event.preventDefault()}
        >
          {!hasOptions ? (
            <p class="select__empty">{t(noOptionsText)}</p>
          ) : (
            options.map((option, index) => {
              const selected = optionValue(option) === value;
              return (
                <div
                  key={optionValue(option)}
                  id={optionId(index)}
                  data-index={index}
                  role="option"
                  class="select__option"
                  aria-selected={selected ? 'true' : 'false'}
                  aria-disabled={option.disabled ? 'true' : undefined}
                  data-active={index === activeIndex ? '' : undefined}
                  onMouseMove={() => {
                    if (!option.disabled && index !== activeIndex) setActive(index);
                  }}
                  onClick={() => choose(option)}
                >
                  {selected && <Check class="select__check" aria-hidden="true" />}
                  {option.label}
                </div>
              );
            })
          )}
        </div>
      )}
    </div>
  );
}
