// The page's entry: every window loads it, and it mounts the root view for the window's role.
import { render } from 'preact';
import { AppRoot, decideRole, makePageTransparent } from './AppRoot';
import { applyHostLocale } from './i18n/pageLocale';
import { resolveTheme } from './stores';
import './kit/tokens.css';
import './kit/base.css';

// The main window opens in the desktop's scheme: its theme is on the root before anything is
// drawn, so a dark window never shows the light colours first. The shell applies it again, and
// keeps following the desktop, once it is shown.
// The language first: every text and the page's direction come from it.
applyHostLocale(window.__CALMORA_LOCALE__);
const role = decideRole(window.location.search);
if (role === 'main') document.documentElement.classList.add(resolveTheme('system'));
// The web engine keeps a frame's pixels where a later frame is transparent, so a tray panel that
// painted the page's background even once would keep it in the corners outside its rounded shape.
if (role === 'tray') makePageTransparent();
document.documentElement.classList.remove('page-loading');

const root = document.getElementById('root');
if (root !== null) render(<AppRoot />, root);
