import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '../testing/fakeHost';
import { call, dispatchBridgeEvent, isInHost, onEvent, presetBreaks } from '.';

let host: FakeHost | undefined;

afterEach(() => {
  host?.remove();
  host = undefined;
});

describe('isInHost', () => {
  it.each([
    ['marker and handler', true, true, true],
    ['handler without the marker', false, true, false],
    ['marker without the handler', true, false, false],
    ['neither', false, false, false],
  ])('%s → %s', (_case, marker, handler, expected) => {
    if (handler) host = installFakeHost();
    if (marker) window.__CALMORA_HOST__ = true;
    else delete window.__CALMORA_HOST__;
    expect(isInHost()).toBe(expected);
    delete window.__CALMORA_HOST__;
  });
});

describe('calls inside the host', () => {
  it('posts the operation with its arguments and resolves with the answer', async () => {
    host = installFakeHost({ 'breaks.toggle': () => presetBreaks() });
    await expect(call('breaks.toggle', { id: 'eye-rest' })).resolves.toEqual(presetBreaks());
    expect(host.calls).toEqual([{ op: 'breaks.toggle', args: { id: 'eye-rest' } }]);
  });

  it('sends an empty object when an operation has no arguments', async () => {
    host = installFakeHost({ 'window.close': () => null });
    await call('window.close');
    expect(host.calls).toEqual([{ op: 'window.close', args: {} }]);
  });

  it('rejects with the core\'s error text', async () => {
    host = installFakeHost({
      'window.setPosition': () => {
        throw new Error('permission denied: window.setPosition');
      },
    });
    await expect(call('window.setPosition', { x: 1, y: 2 })).rejects.toThrow('permission denied: window.setPosition');
  });
});

describe('events', () => {
  it('reach only the handlers of their name, until they stop listening', () => {
    const settingsHandler = vi.fn();
    const breaksHandler = vi.fn();
    const stopSettings = onEvent('settings-changed', settingsHandler);
    const stopBreaks = onEvent('breaks-changed', breaksHandler);

    dispatchBridgeEvent('breaks-changed', { breaks: [] });
    expect(breaksHandler).toHaveBeenCalledWith({ breaks: [] });
    expect(settingsHandler).not.toHaveBeenCalled();

    stopBreaks();
    dispatchBridgeEvent('breaks-changed', { breaks: [] });
    expect(breaksHandler).toHaveBeenCalledTimes(1);
    stopSettings();
  });

  it('ignores a malformed event without a detail', () => {
    const handler = vi.fn();
    const stop = onEvent('settings-changed', handler);
    window.dispatchEvent(new CustomEvent('calmora:event'));
    expect(handler).not.toHaveBeenCalled();
    stop();
  });
});
