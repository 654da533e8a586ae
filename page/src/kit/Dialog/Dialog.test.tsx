import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Select } from '../Select/Select';
import { Dialog } from './Dialog';

afterEach(() => {
  cleanup();
  document.body.style.overflow = '';
});

function Editor({ onClose }: { onClose: () => void }) {
  const [isOpen, setOpen] = useState(true);
  const close = () => {
    onClose();
    setOpen(false);
  };
  return (
    <div>
      <button onClick={() => setOpen(true)}>Open</button>
      <Dialog isOpen={isOpen} onClose={close} title="Edit Break" description="Update your existing schedule.">
        <Select aria-label="Sound" value="chime" onChange={vi.fn()} options={[{ value: 'chime', label: 'Chime' }]} />
      </Dialog>
    </div>
  );
}

describe('Dialog', () => {
  it('draws nothing while closed', () => {
    render(<Dialog isOpen={false} onClose={vi.fn()} title="Add New Break" />);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('is a modal named by its title and described by its description', () => {
    render(<Editor onClose={vi.fn()} />);
    const dialog = screen.getByRole('dialog', { name: 'Edit Break' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(document.getElementById(dialog.getAttribute('aria-describedby')!)?.textContent).toBe('Update your existing schedule.');
  });

  it('lies in the body, outside the view that opens it, and leaves the body when it closes', () => {
    const view = render(<Editor onClose={vi.fn()} />);
    const dialog = screen.getByRole('dialog', { name: 'Edit Break' });
    expect(view.container.contains(dialog)).toBe(false);
    expect(dialog.closest('.dialog')?.parentElement).toBe(document.body);
    fireEvent.keyDown(dialog, { key: 'Escape' });
    expect(document.body.querySelector('.dialog')).toBeNull();
  });

  it('closes on Escape even while one of its lists is open', () => {
    const onClose = vi.fn();
    render(<Editor onClose={onClose} />);
    const trigger = screen.getByRole('combobox', { name: 'Sound' });
    trigger.focus();
    fireEvent.keyDown(trigger, { key: 'ArrowDown' });
    expect(screen.getByRole('listbox')).toBeTruthy();
    fireEvent.keyDown(trigger, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('stays open when the backdrop beside the panel is clicked', () => {
    const onClose = vi.fn();
    render(<Editor onClose={onClose} />);
    const backdrop = document.querySelector('.dialog__backdrop')!;
    fireEvent.mouseDown(backdrop);
    fireEvent.click(backdrop);
    fireEvent.click(document.querySelector('.dialog')!);
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('closes from its close button', () => {
    const onClose = vi.fn();
    render(<Editor onClose={onClose} />);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('locks the body while open and restores its scrolling and focus after, opened again as often as needed', () => {
    document.body.style.overflow = 'scroll';
    const onClose = vi.fn();
    render(<Editor onClose={onClose} />);
    expect(document.body.style.overflow).toBe('hidden');
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(document.body.style.overflow).toBe('scroll');

    const opener = screen.getByRole('button', { name: 'Open' });
    opener.focus();
    fireEvent.click(opener);
    expect(document.body.style.overflow).toBe('hidden');
    // The first control of the content has the focus, not the close button before it.
    expect(document.activeElement).toBe(screen.getByRole('combobox', { name: 'Sound' }));
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(document.body.style.overflow).toBe('scroll');
    expect(document.activeElement).toBe(opener);

    // The key listener went with the dialog.
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('focuses its panel when the content has no control', () => {
    render(<Dialog isOpen onClose={vi.fn()} title="Delete Schedule" description="Nothing to choose." />);
    expect(document.activeElement).toBe(screen.getByRole('dialog'));
  });

  it('restores the body when it is taken down while open', () => {
    const view = render(<Dialog isOpen onClose={vi.fn()} title="Delete Schedule" />);
    expect(document.body.style.overflow).toBe('hidden');
    act(() => view.unmount());
    expect(document.body.style.overflow).toBe('');
  });

  it('keeps Tab inside the panel', () => {
    render(
      <div>
        <button>Behind</button>
        <Dialog isOpen onClose={vi.fn()} title="Delete Schedule">
          <button>Cancel</button>
          <button>Delete</button>
        </Dialog>
      </div>,
    );
    const deleteButton = screen.getByRole('button', { name: 'Delete' });
    deleteButton.focus();
    fireEvent.keyDown(deleteButton, { key: 'Tab' });
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Close' }));
    fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(deleteButton);
  });
});
