import type { MonitorInfo } from '../bridge';

// A display as the window service reports it; only the name and the size matter to the views.
export function monitorInfo(name: string, width = 1920, height = 1080): MonitorInfo {
  return { name, width, height, x: 0, y: 0, scaleFactor: 1, primary: false };
}
