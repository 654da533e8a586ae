import type { ComponentChildren } from 'preact';
import { Droplet } from 'lucide-preact';
import { useEffect, useRef } from 'preact/hooks';
import { call, quitApplication } from '../bridge';
import { breakIconComponent, classNames } from '../kit';
import { followText, useStore, type SchedulerStatusMirror } from '../stores';
import { pauseChoices, trayStatusText } from './trayStatus';
import './TrayView.css';
import { t } from '../i18n';

export interface TrayViewProps {
  // The page's mirror of the core's scheduler status; it follows the status while the window
  // is hidden, so the panel is current whenever it is shown.
  schedulerStatus: SchedulerStatusMirror;
}

// The tray window is kept for the whole run and only hidden, never closed.
async function hideTrayWindow(): Promise<void> {
  try {
    await call('window.hide');
  } catch (error) {
    console.error('Failed to hide tray window', error);
  }
}

// Each button hides the panel once its action has completed. An action that fails leaves the
// panel on show, so the user sees that nothing happened.
function actThenHide(action: () => Promise<unknown>): () => Promise<void> {
  return async () => {
    try {
      await action();
    } catch (error) {
      console.error(error);
      return;
    }
    await hideTrayWindow();
  };
}

// Brings the main window forward in the view it had. A failure is only logged: the panel hides
// either way.
async function showMainWindow(): Promise<void> {
  try {
    await call('window.showMain');
  } catch (error) {
    console.error(error);
  }
}

// The button a key moves to from the one at `current` (-1: none has the focus), if the key moves.
function nextButton(buttons: HTMLElement[], current: number, key: string): HTMLElement | undefined {
  const count = buttons.length;
  if (count === 0) return undefined;
  switch (key) {
    case 'ArrowDown':
      return buttons[(current + 1) % count];
    case 'ArrowUp':
      return buttons[current < 0 ? count - 1 : (current - 1 + count) % count];
    case 'Home':
      return buttons[0];
    case 'End':
      return buttons[count - 1];
    default:
      return undefined;
  }
}

interface TrayButtonProps {
  onClick: () => void;
  danger?: boolean;
  children: ComponentChildren;
}

function TrayButton({ onClick, danger = false, children }: TrayButtonProps) {
  return (
    <button type="button" class={classNames('tray-view__button', danger && 'tray-view__button--danger')} onClick={onClick}>
      {children}
    </button>
  );
}

// The small panel of the tray window: the next break and how far off it is, pause or resume,
// the way back to the main window, and quit. Its colours are its own, the same in both themes.
export function TrayView({ schedulerStatus }: TrayViewProps) {
  const status = useStore(schedulerStatus);
  const { nextBreak, isPaused } = status;
  const BreakIcon = nextBreak === null ? null : breakIconComponent(nextBreak.icon);
  const note = nextBreak === null ? null : followText(status);

  // Clicking anywhere outside the panel takes the focus from its window, which then hides. A
  // window that is being hidden loses the focus too, after its page has become hidden: asking
  // again then could reach the core after the next click has shown the panel, and hide it.
  useEffect(() => {
    const onBlur = () => {
      if (document.visibilityState === 'visible') void hideTrayWindow();
    };
    window.addEventListener('blur', onBlur);
    return () => window.removeEventListener('blur', onBlur);
  }, []);

  // Escape puts the panel away as a click outside does; the arrow keys, Home and End move
  // between its buttons as in a menu, round from the last to the first.
  const panelRef = useRef<HTMLElement>(null);
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        void hideTrayWindow();
        return;
      }
      const buttons = [...(panelRef.current?.querySelectorAll<HTMLElement>('button') ?? [])];
      const next = nextButton(buttons, buttons.indexOf(document.activeElement as HTMLElement), event.key);
      if (next === undefined) return;
      event.preventDefault();
      next.focus();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  return (
    <main class="tray-view" ref={panelRef}>
      <div class="tray-view__header">
        <span class="tray-view__mark" aria-hidden="true" />
        <h1 class="tray-view__product">Calmora</h1>
      </div>
      <section class="tray-view__next">
        <p class="tray-view__caption">{t('Next Break')}</p>
        <div class="tray-view__next-row">
          {BreakIcon === null ? (
            // Drawn, not the emoji: without a colour emoji font the glyph draws as nothing.
            <Droplet class="tray-view__icon" data-testid="tray-drop" aria-hidden="true" />
          ) : (
            <BreakIcon class="tray-view__icon" />
          )}
          <span class="tray-view__name">{nextBreak?.name ?? t('Status')}</span>
          <span class="tray-view__status" data-testid="tray-status" aria-live="polite">
            {trayStatusText(status)}
          </span>
        </div>
        <p class="tray-view__note" data-testid="tray-follow-note" aria-live="polite">
          {note}
        </p>
      </section>
      <div class="tray-view__divider" role="separator" />
      <div class="tray-view__group">
        {isPaused ? (
          <TrayButton onClick={actThenHide(() => call('scheduler.resume'))}>{t('Resume Schedule')}</TrayButton>
        ) : (
          pauseChoices.map(({ label, seconds }) => (
            <TrayButton key={seconds} onClick={actThenHide(() => call('scheduler.pause', { seconds }))}>
              {t(label)}
            </TrayButton>
          ))
        )}
      </div>
      <div class="tray-view__divider" role="separator" />
      <div class="tray-view__group">
        <TrayButton onClick={actThenHide(showMainWindow)}>{t('Settings')}</TrayButton>
        <TrayButton danger onClick={actThenHide(quitApplication)}>
          {t('Quit')}
        </TrayButton>
      </div>
    </main>
  );
}
