import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeHost, type FakeHost } from '../../testing/fakeHost';
import { HistoryCard } from './HistoryCard';

let host: FakeHost | undefined;
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));

afterEach(() => {
  cleanup();
  host?.remove();
});

describe('HistoryCard', () => {
  it('exports through the core and says how it went', async () => {
    const cases: Array<{ answer: () => unknown; says: string }> = [
      {
        answer: () => ({ saved: true, path: '/home/ann/Documents/calmora-history-2025-01-15.csv' }),
        says: 'History exported to /home/ann/Documents/calmora-history-2025-01-15.csv.',
      },
      { answer: () => ({ saved: true }), says: 'History exported.' },
      { answer: () => ({ saved: false }), says: '' },
      {
        answer: () => {
          throw new Error('could not export the history: read-only file system');
        },
        says: 'The history could not be exported. Please try again.',
      },
    ];
    for (const c of cases) {
      host = installFakeHost({ 'history.export': c.answer });
      render(<HistoryCard />);
      const button = screen.getByRole('button', { name: 'Export History…' });
      fireEvent.click(button);
      await settle();
      expect(host.callsOf('history.export')).toHaveLength(1);
      expect(screen.getByRole('status').textContent).toBe(c.says);
      expect((button as HTMLButtonElement).disabled).toBe(false);
      cleanup();
      host.remove();
    }
  });

  it('takes no second export while the dialog is open', async () => {
    let finish: (value: unknown) => void = () => undefined;
    host = installFakeHost({ 'history.export': () => new Promise((resolve) => (finish = resolve)) });
    render(<HistoryCard />);
    const button = screen.getByRole('button', { name: 'Export History…' }) as HTMLButtonElement;
    fireEvent.click(button);
    await settle();
    expect(button.disabled).toBe(true);
    finish({ saved: true });
    await settle();
    expect(button.disabled).toBe(false);
  });
});
