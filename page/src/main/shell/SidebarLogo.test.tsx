import { cleanup, render, screen, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SidebarLogo } from './SidebarLogo';

// The browser's image and canvas calls, with what the logo asks of them recorded.
function fakeImagePipeline({ fetchFails = false, encodeFails = false, side = '40px' } = {}) {
  // The style sheet's 2.5rem square.
  const computedStyle = window.getComputedStyle.bind(window);
  vi.spyOn(window, 'getComputedStyle').mockImplementation((element) => {
    const style = computedStyle(element);
    if (element instanceof HTMLImageElement) Object.defineProperty(style, 'width', { value: side });
    return style;
  });
  const bitmap = { close: vi.fn() };
  const createImageBitmap = vi.fn(async () => bitmap);
  vi.stubGlobal('createImageBitmap', createImageBitmap);
  const fetch = vi.fn(async () => {
    if (fetchFails) throw new Error('offline');
    return new Response(new Blob(['png']), { status: 200 });
  });
  vi.stubGlobal('fetch', fetch);
  const drawImage = vi.fn();
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(
    () => ({ drawImage }) as unknown as CanvasRenderingContext2D,
  );
  vi.spyOn(HTMLCanvasElement.prototype, 'toBlob').mockImplementation((done: BlobCallback) =>
    done(encodeFails ? null : new Blob(['small'])),
  );
  const createObjectURL = vi.fn(() => 'blob:logo-copy');
  const revokeObjectURL = vi.fn();
  vi.stubGlobal('URL', Object.assign(URL, { createObjectURL, revokeObjectURL }));
  return { bitmap, createImageBitmap, fetch, drawImage, createObjectURL, revokeObjectURL };
}

// Found by its class: until its copy is ready the image is hidden, and so out of the roles' reach.
const logo = () => document.querySelector<HTMLImageElement>('img.logo')!;
const showLogo = () => render(<SidebarLogo class="logo" src="/Calmora.png" alt="Calmora Logo" />);

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  Object.defineProperty(window, 'devicePixelRatio', { value: 1, configurable: true });
});

describe('SidebarLogo', () => {
  it.each([
    { ratio: 1, size: 80 },
    { ratio: 2, size: 80 },
    { ratio: 3, size: 120 },
  ])('shows a copy at twice its square or the display density ($ratio): $size pixels', async ({ ratio, size }) => {
    Object.defineProperty(window, 'devicePixelRatio', { value: ratio, configurable: true });
    const pipeline = fakeImagePipeline();
    showLogo();
    expect(logo().style.visibility).toBe('hidden');
    await waitFor(() => expect(logo().getAttribute('src')).toBe('blob:logo-copy'));
    expect(logo().style.visibility).toBe('');
    expect(screen.getByRole('img', { name: 'Calmora Logo' })).toBe(logo());
    expect(logo().className).toBe('logo');
    expect(pipeline.fetch).toHaveBeenCalledWith('/Calmora.png');
    expect(pipeline.createImageBitmap).toHaveBeenCalledWith(expect.any(Blob), {
      resizeWidth: size,
      resizeHeight: size,
      resizeQuality: 'high',
    });
    expect(pipeline.drawImage).toHaveBeenCalledWith(pipeline.bitmap, 0, 0);
    expect(pipeline.bitmap.close).toHaveBeenCalled();
    expect(console.error).not.toHaveBeenCalled();
  });

  it.each([
    { failure: 'the image cannot be fetched', options: { fetchFails: true } },
    { failure: 'the copy cannot be encoded', options: { encodeFails: true } },
  ])('shows the image itself when $failure', async ({ options }) => {
    const pipeline = fakeImagePipeline(options);
    showLogo();
    await waitFor(() => expect(logo().getAttribute('src')).toBe('/Calmora.png'));
    expect(logo().style.visibility).toBe('');
    expect(console.error).toHaveBeenCalledWith(expect.stringContaining('The logo could not be scaled'), expect.any(Error));
    expect(pipeline.createObjectURL).not.toHaveBeenCalled();
  });

  it('frees the copy when the logo goes, also when the copy comes after', async () => {
    const pipeline = fakeImagePipeline();
    const shown = showLogo();
    await waitFor(() => expect(logo().getAttribute('src')).toBe('blob:logo-copy'));
    shown.unmount();
    expect(pipeline.revokeObjectURL).toHaveBeenCalledWith('blob:logo-copy');

    pipeline.revokeObjectURL.mockClear();
    showLogo().unmount();
    await waitFor(() => expect(pipeline.revokeObjectURL).toHaveBeenCalledWith('blob:logo-copy'));
  });

  it('shows the image itself when its square has no size yet', async () => {
    const pipeline = fakeImagePipeline({ side: 'auto' });
    showLogo();
    await waitFor(() => expect(logo().getAttribute('src')).toBe('/Calmora.png'));
    expect(pipeline.fetch).not.toHaveBeenCalled();
  });

  it('shows the image itself where images cannot be scaled', () => {
    vi.stubGlobal('createImageBitmap', undefined);
    showLogo();
    expect(logo().getAttribute('src')).toBe('/Calmora.png');
    expect(logo().style.visibility).toBe('');
  });
});
