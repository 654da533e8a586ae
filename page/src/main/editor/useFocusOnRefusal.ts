import type { RefObject } from 'preact';
import { useEffect } from 'preact/hooks';

// Marks the control that stands for a message the form cannot show where it belongs (the time
// rule while the advanced section is closed).
export const holdsHiddenErrorAttribute = 'data-holds-hidden-error';

// After a refused submit the focus goes to the first field in the form's order that a rule
// refused, in the middle of the form's scrolling view, so that a screen reader reads the field
// with its message and a short window shows both. `refusals` counts the refused submits: each
// one moves the focus again, even when the messages stay the same.
export function useFocusOnRefusal(form: RefObject<HTMLFormElement | null>, refusals: number): void {
  useEffect(() => {
    if (refusals === 0) return;
    const field = form.current?.querySelector<HTMLElement>(`[aria-invalid="true"], [${holdsHiddenErrorAttribute}]`);
    if (field === null || field === undefined) return;
    field.focus({ preventScroll: true });
    field.scrollIntoView?.({ block: 'center' });
  }, [refusals]);
}
