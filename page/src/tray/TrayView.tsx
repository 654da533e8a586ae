import type { SchedulerStatusMirror } from '../stores';
import { useStore } from '../stores';
import './TrayView.css';

export interface TrayViewProps {
  schedulerStatus: SchedulerStatusMirror;
}

// The tray panel's first form: the product and the next break as the core reports it.
export function TrayView({ schedulerStatus }: TrayViewProps) {
  const status = useStore(schedulerStatus);
  return (
    <div class="tray-view">
      <p class="tray-view__title">Calmora</p>
      <p class="tray-view__next">{status.nextBreak?.name ?? 'No upcoming breaks'}</p>
    </div>
  );
}
