import { createFakeBridge } from './fakeBridge';
import type { ArgsOf, Bridge, OperationName, ResultOf } from './types';

interface HostMessageHandler {
  postMessage(message: { op: string; args: unknown }): Promise<unknown>;
}

declare global {
  interface Window {
    __CALMORA_HOST__?: boolean;
    webkit?: { messageHandlers?: { calmora?: HostMessageHandler } };
  }
}

// True when the window server loaded this page: it sets the marker before any script runs and
// offers the message handler that reaches the core.
export function isInHost(): boolean {
  return window.__CALMORA_HOST__ === true && window.webkit?.messageHandlers?.calmora !== undefined;
}

const hostBridge: Bridge = {
  call(op, args) {
    const handler = window.webkit?.messageHandlers?.calmora;
    if (handler === undefined) return Promise.reject(new Error('The host bridge is not available'));
    return handler.postMessage({ op, args: args ?? {} }) as Promise<never>;
  },
};

let browserBridge: Bridge | undefined;

function activeBridge(): Bridge {
  if (isInHost()) return hostBridge;
  browserBridge ??= createFakeBridge();
  return browserBridge;
}

// Tests start every case from a fresh browser fake (its state lives in localStorage).
export function resetBrowserBridge(): void {
  browserBridge = undefined;
}

export function call<Op extends OperationName>(op: Op, args?: ArgsOf<Op>): Promise<ResultOf<Op>> {
  try {
    return activeBridge().call(op, args);
  } catch (error) {
    return Promise.reject(error instanceof Error ? error : new Error(String(error)));
  }
}
