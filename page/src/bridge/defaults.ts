// The defaults and presets come from the one data file the core compiles in; they are never
// written twice.
import defaults from '../../../host/core/model/defaults.json';
import type { BreakDefinition, GlobalSettings } from './types';

export function defaultSettings(): GlobalSettings {
  const settings = structuredClone(defaults.settings) as unknown as GlobalSettings;
  // The data file leaves the zone empty: the default is the zone of the running system.
  settings.workingHours.timezone = Intl.DateTimeFormat().resolvedOptions().timeZone;
  return settings;
}

export function presetBreaks(): BreakDefinition[] {
  return structuredClone(defaults.presets) as unknown as BreakDefinition[];
}

// The record the break editor starts a new break from, without its id.
export function newBreakTemplate(): Omit<BreakDefinition, 'id'> {
  return structuredClone(defaults.newBreak) as unknown as Omit<BreakDefinition, 'id'>;
}
