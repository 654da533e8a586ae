// The scheduler status with nothing scheduled, no break showing and no pause: what a window shows
// before the core first answers, and where the browser's stand-in for the core starts. It needs
// only the bridge's types, so the stand-in can share it without the stores' runtime imports.
import type { SchedulerStatus } from '../bridge/types';

export const emptySchedulerStatus: SchedulerStatus = {
  nextBreak: null,
  nextBreakAt: null,
  remainingSeconds: null,
  activeBreak: null,
  isPaused: false,
  isIdle: false,
  pauseExpiration: null,
  heldFor: null,
  countedWhileAway: false,
};
