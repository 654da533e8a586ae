// Outside addresses open beside the application, never in its own window: inside the host
// through the core's link opener (the system's default browser or mail program), in a plain
// browser in a new tab.
import { call, isInHost } from '../../bridge';

export const projectHomeUrl = 'https://calmora.c-seed-0639ded5.example/';
export const supportUrl = 'https://calmora.c-seed-0639ded5.example/support';
export const contactUrl = 'mailto:maintainers@c-seed-0639ded5.example?subject=Calmora';

export async function openExternalUrl(url: string): Promise<void> {
  if (!isInHost()) {
    window.open(url, '_blank');
    return;
  }
  try {
    await call('opener.openUrl', { url });
  } catch (error) {
    // Nothing opens; the settings view goes on as it was.
    console.error(error);
  }
}
