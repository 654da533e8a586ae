import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import { afterEach, expect, it, vi } from 'vitest';
import { Toggle } from './Toggle';

afterEach(cleanup);

it('is a switch that reports its state on every change', () => {
  function Owner() {
    const [pressed, setPressed] = useState(false);
    return <Toggle aria-label="Play Sound" pressed={pressed} onPressedChange={setPressed} />;
  }
  render(<Owner />);
  const toggle = screen.getByRole('switch', { name: 'Play Sound' });
  const states = [toggle.getAttribute('aria-checked')];
  fireEvent.click(toggle);
  states.push(toggle.getAttribute('aria-checked'));
  fireEvent.click(toggle);
  states.push(toggle.getAttribute('aria-checked'));
  expect(states).toEqual(['false', 'true', 'false']);
});

it('asks for the opposite state and leaves the change to its owner', () => {
  const onPressedChange = vi.fn();
  render(<Toggle aria-label="On" pressed onPressedChange={onPressedChange} />);
  fireEvent.click(screen.getByRole('switch'));
  expect(onPressedChange).toHaveBeenCalledWith(false);
  expect(screen.getByRole('switch').getAttribute('aria-checked')).toBe('true');
});
