import { call } from './bridge';

// Quitting from the tray or with the keyboard: the one way out that first clears a break being
// shown (the due times stay), then ends the application.
export async function quitApplication(): Promise<void> {
  await call('scheduler.shutdown');
  await call('quit_app');
}
