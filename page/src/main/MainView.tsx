import { useEffect, useState } from 'preact/hooks';
import { call } from '../bridge';
import { Button } from '../kit';
import { createSchedulerStatus, useStore, type SchedulerStatusMirror, type SettingsStore } from '../stores';
import { localClockTime, nextBreakCountdown } from './status';
import './MainView.css';

export interface MainViewProps {
  settingsStore: SettingsStore;
  // The page's shared mirror; without one the view keeps and loads its own.
  schedulerStatus?: SchedulerStatusMirror;
}

function useSchedulerStatus(shared: SchedulerStatusMirror | undefined): SchedulerStatusMirror {
  const [own] = useState(() => (shared === undefined ? createSchedulerStatus() : null));
  useEffect(() => {
    if (own === null) return undefined;
    void own.load();
    return () => own.dispose();
  }, [own]);
  return shared ?? own!;
}

// Pause and resume answer before the status changes; the button flips when the core's
// `scheduler-status` event arrives, so a failed request leaves it as it was.
function togglePause(isPaused: boolean): void {
  const request = isPaused ? call('scheduler.resume') : call('scheduler.pause');
  request.catch((error) => console.error(`Failed to ${isPaused ? 'resume' : 'pause'} the schedule:`, error));
}

// The main window's interim form: the product, the next break counting down, and the pause.
export function MainView({ schedulerStatus }: MainViewProps) {
  const status = useStore(useSchedulerStatus(schedulerStatus));
  const { nextBreak, remainingSeconds, isPaused, pauseExpiration } = status;

  return (
    <main class="main-view">
      <img class="main-view__logo" src="/Calmora.png" alt="" width={96} height={96} />
      <h1 class="main-view__name">Calmora</h1>
      <section class="main-view__status" aria-live="polite">
        {nextBreak === null ? (
          <p class="main-view__muted" data-testid="next-break">
            No breaks scheduled
          </p>
        ) : (
          <>
            <p class="main-view__next-name" data-testid="next-break">
              {nextBreak.name}
            </p>
            {remainingSeconds !== null && (
              <p class="main-view__countdown" data-testid="countdown">
                {nextBreakCountdown(remainingSeconds)}
              </p>
            )}
          </>
        )}
        {isPaused && (
          <p class="main-view__muted" data-testid="paused">
            {pauseExpiration === null ? 'Paused' : `Paused until ${localClockTime(pauseExpiration)}`}
          </p>
        )}
      </section>
      <Button variant="outline" data-testid="pause-toggle" onClick={() => togglePause(isPaused)}>
        {isPaused ? 'Resume' : 'Pause All'}
      </Button>
    </main>
  );
}
