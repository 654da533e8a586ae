// The core's scheduler status, mirrored for the views that show the next break or the pause.
import { call, onEvent, type SchedulerStatus } from '../bridge';
import { createObservable, type Listener } from './observable';

export interface SchedulerStatusMirror {
  readonly status: SchedulerStatus;
  getState(): SchedulerStatus;
  subscribe(listener: Listener<SchedulerStatus>): () => void;
  load(): Promise<void>;
  dispose(): void;
}

export const emptySchedulerStatus: SchedulerStatus = {
  nextBreak: null,
  nextBreakAt: null,
  remainingSeconds: null,
  activeBreak: null,
  isPaused: false,
  isIdle: false,
  pauseExpiration: null,
};

export function createSchedulerStatus(): SchedulerStatusMirror {
  const state = createObservable<SchedulerStatus>(emptySchedulerStatus);
  const stopListening = onEvent('scheduler-status', ({ status }) => state.set(status));
  return {
    get status() {
      return state.get();
    },
    getState: state.get,
    subscribe: state.subscribe,
    async load() {
      try {
        state.set(await call('scheduler.status'));
      } catch (error) {
        console.error('Failed to load the scheduler status:', error);
      }
    },
    dispose: stopListening,
  };
}
