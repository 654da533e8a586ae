import { useEffect, useRef, useState } from 'preact/hooks';
import { call, isInHost, type BreakDefinition } from '../bridge';
import { Button, announce } from '../kit';
import { breakIconComponent } from '../kit/icons';
import {
  breakInfoOf,
  fillStepsPerSecond,
  findBreak,
  formatCountdown,
  keyClosesBreak,
  progressPercent,
  readBreakParameters,
  remainingSeconds,
  skipAllowedAt,
  skipLockSeconds,
  skipWait,
  totalSeconds,
  type BreakInfo,
} from './countdown';
import './BreakView.css';

const tickMilliseconds = 100;

// Closing its own window is the view's whole signal to the core, which learns of it from the
// window-destroyed event. The request is not awaited and a failure is not retried.
export function closeBreakWindow(): void {
  if (isInHost()) {
    call('window.close').catch(() => undefined);
  } else {
    window.close();
  }
}

export interface BreakViewProps {
  breaks: BreakDefinition[];
  defaultSkipLockDuration: number;
  reducedMotion: boolean;
  // The page URL's query; the window's own by default.
  search?: string;
  onClose?: () => void;
}

interface Counting {
  total: number;
  remaining: number;
  skipWait: number;
}

export function BreakView({
  breaks,
  defaultSkipLockDuration,
  reducedMotion,
  search = window.location.search,
  onClose = closeBreakWindow,
}: BreakViewProps) {
  const [info, setInfo] = useState<BreakInfo | null>(null);
  const [counting, setCounting] = useState<Counting | null>(null);
  const barRef = useRef<HTMLDivElement>(null);
  // Held in a ref so that a caller's new function does not restart the countdown.
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const close = () => closeRef.current();

  // Set up again whenever the list or the default lock changes: the break may have been found
  // or lost, and its lock may be another one.
  useEffect(() => {
    const parameters = readBreakParameters(search);
    const definition = findBreak(breaks, parameters.id);
    const lock = skipLockSeconds(definition, defaultSkipLockDuration);
    setInfo(breakInfoOf(definition));

    const onKeyDown = (event: KeyboardEvent) => {
      if (keyClosesBreak(event.key, Date.now(), parameters.startTime, lock)) close();
    };
    window.addEventListener('keydown', onKeyDown);

    const { startTime, endTime } = parameters;
    let timer: ReturnType<typeof setInterval> | undefined;
    if (startTime !== null && endTime !== null) {
      const total = totalSeconds(startTime, endTime);
      const allowedAt = skipAllowedAt(startTime, lock);
      timer = setInterval(() => {
        const now = Date.now();
        const remaining = remainingSeconds(endTime, now);
        if (remaining <= 0) {
          clearInterval(timer);
          timer = undefined;
          close();
          return;
        }
        const wait = skipWait(allowedAt, now);
        // Most ticks change nothing on screen; keeping the same state skips their render.
        setCounting((last) =>
          last !== null && last.total === total && last.remaining === remaining && last.skipWait === wait
            ? last
            : { total, remaining, skipWait: wait },
        );
      }, tickMilliseconds);
    }

    return () => {
      window.removeEventListener('keydown', onKeyDown);
      if (timer !== undefined) clearInterval(timer);
    };
  }, [breaks, defaultSkipLockDuration, search]);

  // The skip button replacing the lock's text is said once, when it happens; a window that opens
  // with the button already there says nothing more than its content.
  const skipAllowed = counting !== null && counting.skipWait <= 0;
  const wasLocked = useRef(false);
  useEffect(() => {
    if (counting === null) return;
    if (!skipAllowed) wasLocked.current = true;
    else if (wasLocked.current) {
      wasLocked.current = false;
      announce('You can skip the break now.');
    }
  }, [skipAllowed, counting === null]);

  const classes = ['break-view', 'light', reducedMotion ? 'break-view--still' : ''].filter(Boolean).join(' ');
  if (info === null || counting === null) return <main class={classes} />;

  const Icon = breakIconComponent(info.icon);
  const percent = progressPercent(counting.remaining, counting.total);
  const barPixels = (barRef.current?.clientWidth ?? 0) * window.devicePixelRatio;
  const fillTiming = `steps(${fillStepsPerSecond(barPixels, counting.total)}, end)`;
  return (
    <main class={classes}>
      <div class="break-view__column">
        <div class="break-view__intro">
          <div class="break-view__badge" data-testid="break-badge">
            <Icon class="break-view__icon" aria-hidden="true" data-icon={info.icon} />
          </div>
          <div class="break-view__texts">
            <h1 class="break-view__name">{info.name}</h1>
            <p class="break-view__description">{info.description}</p>
          </div>
        </div>
        <div class="break-view__progress-group">
          <div class="break-view__countdown" role="timer" aria-label="Time left">
            {formatCountdown(counting.remaining)}
          </div>
          <div
            ref={barRef}
            class="break-view__bar"
            role="progressbar"
            aria-label="Break progress"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={Math.round(percent)}
          >
            <div
              class="break-view__fill"
              data-testid="break-progress"
              style={{ width: `${percent}%`, transitionTimingFunction: fillTiming }}
            />
          </div>
        </div>
        <div class="break-view__skip">
          {counting.skipWait > 0 ? (
            <p class="break-view__skip-text">Skip in {counting.skipWait}s</p>
          ) : (
            <Button variant="outline" size="lg" class="break-view__skip-button" onClick={close}>
              Skip Break
            </Button>
          )}
        </div>
      </div>
    </main>
  );
}
