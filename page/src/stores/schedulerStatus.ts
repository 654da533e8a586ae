// The core's scheduler status, mirrored for the views that show the next break or the pause.
import { call, onEvent, type SchedulerStatus } from '../bridge';
import { emptySchedulerStatus } from './emptySchedulerStatus';
import { createObservable, type Subscribable } from './observable';

export { emptySchedulerStatus };

export interface SchedulerStatusMirror extends Subscribable<SchedulerStatus> {
  readonly status: SchedulerStatus;
  load(): Promise<void>;
  dispose(): void;
}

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
