// The core's scheduler status, mirrored for the views that show the next break or the pause.
import { call, onEvent, type SchedulerStatus } from '../bridge';
import { emptySchedulerStatus } from './emptySchedulerStatus';
import { createObservable, type Subscribable } from './observable';

export { emptySchedulerStatus };

export interface SchedulerStatusMirror extends Subscribable<SchedulerStatus> {
  readonly status: SchedulerStatus;
  load(): Promise<void>;
  // Without seconds the pause lasts until resumed. Both complete once the core has acted; the
  // changed status arrives as its event, so a refused request leaves the status as it was.
  pauseScheduler(seconds?: number): Promise<void>;
  resumeScheduler(): Promise<void>;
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
    async pauseScheduler(seconds) {
      try {
        await call('scheduler.pause', seconds === undefined ? undefined : { seconds });
      } catch (error) {
        console.error('Failed to pause the schedule:', error);
      }
    },
    async resumeScheduler() {
      try {
        await call('scheduler.resume');
      } catch (error) {
        console.error('Failed to resume the schedule:', error);
      }
    },
    dispose: stopListening,
  };
}
