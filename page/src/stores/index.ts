export { createBreakStore, type BreakStore, type BreakState } from './breakStore';
export { createSchedulerStatus, emptySchedulerStatus, type SchedulerStatusMirror } from './schedulerStatus';
export { createSettingsStore, resolveTheme, type MainView, type SettingsState, type SettingsStore, type Theme } from './settingsStore';
export { useStore } from './useStore';
export { followText } from './followText';
