import { hostEventType, type EventDetail, type EventName, type Events } from './types';

// Listens for one event from the core; returns the function that stops listening.
export function onEvent<Name extends EventName>(name: Name, handler: (payload: Events[Name]) => void): () => void {
  const listener = (event: Event) => {
    const detail = (event as CustomEvent<EventDetail>).detail;
    if (detail?.name === name) handler(detail.payload as Events[Name]);
  };
  window.addEventListener(hostEventType, listener);
  return () => window.removeEventListener(hostEventType, listener);
}

// Delivers an event the way the window server does; the browser fake uses it too.
export function dispatchBridgeEvent<Name extends EventName>(name: Name, payload: Events[Name]): void {
  const detail: EventDetail<Name> = { name, payload };
  window.dispatchEvent(new CustomEvent(hostEventType, { detail }));
}
