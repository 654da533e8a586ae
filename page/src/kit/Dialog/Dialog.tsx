import { createPortal, type ComponentChildren } from 'preact';
import { X } from 'lucide-preact';
import { useEffect, useId, useRef } from 'preact/hooks';
import { IconButton } from '../IconButton/IconButton';
import './Dialog.css';
import { t } from '../../i18n';

export interface DialogProps {
  isOpen: boolean;
  onClose: () => void;
  title: string;
  description?: string;
  children?: ComponentChildren;
}

const focusableSelector = 'button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), [tabindex]:not([tabindex="-1"])';

// Keeps Tab and Shift+Tab inside the panel, so that keyboard focus never wanders behind it.
function keepFocusInside(panel: HTMLElement, event: KeyboardEvent): void {
  const focusable = [...panel.querySelectorAll<HTMLElement>(focusableSelector)];
  if (focusable.length === 0) {
    event.preventDefault();
    return;
  }
  const first = focusable[0]!;
  const last = focusable[focusable.length - 1]!;
  const active = document.activeElement;
  if (event.shiftKey && (active === first || active === panel)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && active === last) {
    event.preventDefault();
    first.focus();
  }
}

// A modal panel. The backdrop ignores clicks: only Escape, the close button and the caller's
// own controls close it. It is drawn in the document's body, above every part of the page, so
// that the parts of a view may each be their own layer (see AppShell.css) and the backdrop still
// blurs them all.
export function Dialog({ isOpen, onClose, title, description, children }: DialogProps) {
  const panelRef = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const descriptionId = useId();
  // The caller's function of the latest render, without registering the listener again.
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    if (!isOpen) return undefined;
    const previousOverflow = document.body.style.overflow;
    const previousFocus = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    document.body.style.overflow = 'hidden';
    // The first control of the content, so that one can type at once; the panel itself where
    // the content has none.
    const panel = panelRef.current;
    const first = panel?.querySelector('.dialog__content')?.querySelector<HTMLElement>(focusableSelector);
    (first ?? panel)?.focus();

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') closeRef.current();
      else if (event.key === 'Tab' && panelRef.current !== null) keepFocusInside(panelRef.current, event);
    };
    document.addEventListener('keydown', onKeyDown);
    return () => {
      document.removeEventListener('keydown', onKeyDown);
      document.body.style.overflow = previousOverflow;
      if (previousFocus?.isConnected) previousFocus.focus();
    };
  }, [isOpen]);

  if (!isOpen) return null;
  return createPortal(
    <div class="dialog">
      <div class="dialog__backdrop" aria-hidden="true" />
      <div
        class="dialog__panel"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={description === undefined ? undefined : descriptionId}
        tabIndex={-1}
        ref={panelRef}
      >
        <div class="dialog__header">
          <h2 class="dialog__title" id={titleId}>
            {title}
          </h2>
          {description !== undefined && (
            <p class="dialog__description" id={descriptionId}>
              {description}
            </p>
          )}
        </div>
        <IconButton size="sm" class="dialog__close" aria-label={t('Close')} onClick={() => closeRef.current()}>
          <X class="dialog__close-icon" />
        </IconButton>
        <div class="dialog__content">{children}</div>
      </div>
    </div>,
    document.body,
  );
}
