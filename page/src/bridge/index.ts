export { call, isInHost, resetBrowserBridge } from './bridge';
export { dispatchBridgeEvent, onEvent } from './events';
export * from './types';
export { defaultSettings, newBreakTemplate, presetBreaks } from './defaults';
export { quitApplication } from './quit';
