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
import { fillAt, fillFrameTime, pulseAt, pulseElapsed, type FillClock } from './motion';
import './BreakView.css';

// Writes a style property only when its value changes: an unchanged write would still cost a frame.
function show(element: Element | null, property: 'opacity' | 'width', value: string, last: string): string {
  if (value !== last && element instanceof HTMLElement) element.style[property] = value;
  return value;
}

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
  const badgeRef = useRef<HTMLDivElement>(null);
  const openingPercent = useRef<number | null>(null);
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
    let timer: ReturnType<typeof setTimeout> | undefined;
    if (startTime !== null && endTime !== null) {
      const total = totalSeconds(startTime, endTime);
      const allowedAt = skipAllowedAt(startTime, lock);
      let fill: FillClock | null = null;
      const shown = { opacity: '', width: '' };
      // One timer for everything the window shows, set for the next moment any of it changes.
      const update = () => {
        timer = undefined;
        const now = Date.now();
        const remaining = remainingSeconds(endTime, now);
        if (remaining <= 0) {
          close();
          return;
        }
        const wait = skipWait(allowedAt, now);
        // Most seconds change only the countdown; keeping the same state skips a render.
        setCounting((last) =>
          last !== null && last.total === total && last.remaining === remaining && last.skipWait === wait
            ? last
            : { total, remaining, skipWait: wait },
        );
        let next = endTime - (remaining - 1) * 1000;
        if (wait > 0) next = Math.min(next, allowedAt - (wait - 1) * 1000);

        // Until the first render the bar and the badge are not there yet; their steps count all the same.
        const bar = barRef.current;
        fill ??= { endTime, total, openedWith: remaining, stepsPerSecond: 1, still: reducedMotion };
        fill.stepsPerSecond = fillStepsPerSecond((bar?.clientWidth ?? 0) * window.devicePixelRatio, total);
        const fillStep = fillAt(fill, now);
        if (bar !== null) shown.width = show(bar.firstElementChild, 'width', `${fillStep.value}%`, shown.width);
        if (reducedMotion) {
          next = Math.min(next, fillStep.next);
        } else {
          const elapsed = pulseElapsed(endTime, now);
          const pulse = pulseAt(elapsed);
          if (badgeRef.current !== null) shown.opacity = show(badgeRef.current, 'opacity', String(pulse.value), shown.opacity);
          const pulseNext = now + (pulse.next - elapsed);
          next = Math.min(next, pulseNext, fillFrameTime(fillStep.next, pulseNext));
        }
        timer = setTimeout(update, Math.max(1, next - now));
      };
      timer = setTimeout(update, 0);
    }

    return () => {
      window.removeEventListener('keydown', onKeyDown);
      if (timer !== undefined) clearTimeout(timer);
      // Set up again with reduced motion, the badge stands at full opacity.
      badgeRef.current?.style.removeProperty('opacity');
    };
  }, [breaks, defaultSkipLockDuration, search, reducedMotion]);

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
  // The fill's first width; the timer moves it from there.
  openingPercent.current ??= percent;
  return (
    <main class={classes}>
      <div class="break-view__column">
        <div class="break-view__intro">
          <div ref={badgeRef} class="break-view__badge" data-testid="break-badge">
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
            {/* Its width is the timer's to set, step by step. */}
            <div class="break-view__fill" data-testid="break-progress" style={{ width: `${openingPercent.current}%` }} />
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
