// A stand-in for the window server's message handler, installed on `window` the way the real
// one is, so tests go through the same bridge code as the page inside the host.
import { vi } from 'vitest';
import type { OperationName } from '../bridge';

type Answer = (args: any) => unknown;

export interface FakeHost {
  calls: Array<{ op: string; args: unknown }>;
  answer(op: OperationName, answer: Answer): void;
  callsOf(op: OperationName): unknown[];
  remove(): void;
}

export function installFakeHost(answers: Partial<Record<OperationName, Answer>> = {}): FakeHost {
  const table = new Map<string, Answer>(Object.entries(answers) as Array<[string, Answer]>);
  const calls: FakeHost['calls'] = [];
  const postMessage = vi.fn(async ({ op, args }: { op: string; args: unknown }) => {
    calls.push({ op, args });
    const answer = table.get(op);
    if (answer === undefined) throw new Error(`unexpected call: ${op}`);
    return answer(args);
  });
  window.__CALMORA_HOST__ = true;
  window.webkit = { messageHandlers: { calmora: { postMessage } } };
  return {
    calls,
    answer: (op, answer) => void table.set(op, answer),
    callsOf: (op) => calls.filter((entry) => entry.op === op).map((entry) => entry.args),
    remove() {
      delete window.__CALMORA_HOST__;
      delete window.webkit;
    },
  };
}
