import { useLayoutEffect, useRef, useState } from 'preact/hooks';

// Enough pixels for a sharp logo on a display with twice the usual density, and on one that is
// moved to later.
const minimumPixelRatio = 2;

// A copy of the image at the given size in device pixels, as an object URL. WebKit keeps an
// <img>'s picture decoded at its natural size for as long as it is shown: the 1024-pixel logo
// would hold 4 MiB for the life of the window to fill a 2.5rem square. The full-size decode here
// lasts only while the copy is made.
async function scaledImageUrl(source: string, size: number): Promise<string> {
  const response = await fetch(source);
  if (!response.ok) throw new Error(`${source}: ${response.status}`);
  const bitmap = await createImageBitmap(await response.blob(), {
    resizeWidth: size,
    resizeHeight: size,
    resizeQuality: 'high',
  });
  try {
    const canvas = document.createElement('canvas');
    canvas.width = size;
    canvas.height = size;
    const context = canvas.getContext('2d');
    if (context === null) throw new Error('no 2D context');
    context.drawImage(bitmap, 0, 0);
    const copy = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
    if (copy === null) throw new Error('the copy could not be encoded');
    return URL.createObjectURL(copy);
  } finally {
    bitmap.close();
  }
}

const canScale = () => typeof createImageBitmap === 'function' && typeof URL.createObjectURL === 'function';

export interface SidebarLogoProps {
  src: string;
  alt: string;
  class?: string;
}

// The product logo, drawn from a copy at the size its square takes on screen. Until the copy is
// ready the image keeps its place unseen; if it cannot be made, the image itself is shown.
export function SidebarLogo({ src, alt, class: className }: SidebarLogoProps) {
  const image = useRef<HTMLImageElement>(null);
  const scalable = canScale();
  const [made, setMade] = useState<{ source: string; url: string } | null>(null);
  const shown = !scalable ? src : made?.source === src ? made.url : null;

  useLayoutEffect(() => {
    if (!scalable || image.current === null) return undefined;
    let cancelled = false;
    let copy: string | null = null;
    // The square's side as the style sheet sets it, known before anything is drawn.
    const side = parseFloat(getComputedStyle(image.current).width);
    const showItself = () => {
      if (!cancelled) setMade({ source: src, url: src });
    };
    if (!(side > 0)) {
      showItself();
      return () => {
        cancelled = true;
      };
    }
    scaledImageUrl(src, Math.ceil(side * Math.max(window.devicePixelRatio || 1, minimumPixelRatio))).then(
      (url) => {
        copy = url;
        if (cancelled) URL.revokeObjectURL(url);
        else setMade({ source: src, url });
      },
      (error: unknown) => {
        console.error('The logo could not be scaled; showing it at full size:', error);
        showItself();
      },
    );
    return () => {
      cancelled = true;
      if (copy !== null) URL.revokeObjectURL(copy);
    };
  }, [src, scalable]);

  return (
    <img
      ref={image}
      class={className}
      src={shown ?? undefined}
      alt={alt}
      style={shown === null ? { visibility: 'hidden' } : undefined}
    />
  );
}
