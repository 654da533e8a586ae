import { useId } from 'preact/hooks';
import type { SchedulerStatus } from '../../bridge';
import { Card, CardHeader, breakIconComponent, isBreakIcon } from '../../kit';
import { followText } from '../../stores';
import { nextBreakTexts } from './texts';
import { t } from '../../i18n';

export interface NextBreakCardProps {
  status: Pick<
    SchedulerStatus,
    'nextBreak' | 'nextBreakAt' | 'remainingSeconds' | 'isPaused' | 'pauseExpiration' | 'heldFor' | 'countedWhileAway'
  >;
  // The moment the texts are read at; the clock's own by default.
  now?: number;
}

// The countdown to the next break as the scheduler reports it.
export function NextBreakCard({ status, now = Date.now() }: NextBreakCardProps) {
  const { nextBreak, isPaused } = status;
  const texts = nextBreakTexts(status, now);
  const captionId = useId();
  const note = followText(status);
  // Here a key outside the set draws nothing, where the list draws the cup.
  const Icon = nextBreak !== null && isBreakIcon(nextBreak.icon) ? breakIconComponent(nextBreak.icon) : null;
  return (
    <Card class="next-break">
      <CardHeader>
        <p class="next-break__caption" id={captionId}>
          {texts.caption}
        </p>
        <p class="next-break__countdown" role="timer" aria-labelledby={captionId} data-testid="countdown">
          {texts.countdown}
        </p>
        {texts.pauseEnd !== null && (
          <p class="next-break__none" data-testid="pause-end">
            {texts.pauseEnd}
          </p>
        )}
        {!isPaused && nextBreak !== null && (
          <p class="next-break__break">
            {Icon !== null && <Icon class="next-break__icon" />}
            <span class="next-break__name" data-testid="next-break">{nextBreak.name}</span>
          </p>
        )}
        {!isPaused && nextBreak === null && <p class="next-break__none">{t('No active breaks scheduled.')}</p>}
        <p class="next-break__note" role="status" data-testid="follow-note">
          {nextBreak !== null ? note : null}
        </p>
      </CardHeader>
    </Card>
  );
}
