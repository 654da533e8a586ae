// Tells a screen reader of a change that has no focus of its own (a break added, the skip now
// possible), through one polite live region per page. A region must be in the page before its
// text changes for the change to be read, so a new region gets its first text a moment later;
// each text is set afresh, so that the same words said twice are read twice.

const settleMilliseconds = 100;
let region: HTMLElement | null = null;
let pending: ReturnType<typeof setTimeout> | undefined;

function liveRegion(): HTMLElement {
  if (region === null || !region.isConnected) {
    region = document.createElement('div');
    region.className = 'visually-hidden';
    region.setAttribute('role', 'status');
    region.setAttribute('aria-live', 'polite');
    region.setAttribute('data-testid', 'announcer');
    document.body.append(region);
  }
  return region;
}

export function announce(text: string): void {
  const target = liveRegion();
  target.textContent = '';
  if (pending !== undefined) clearTimeout(pending);
  pending = setTimeout(() => {
    pending = undefined;
    target.textContent = text;
  }, settleMilliseconds);
}
