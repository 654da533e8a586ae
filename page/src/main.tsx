import { render } from 'preact';
import { AppRoot, decideRole } from './AppRoot';
import { resolveTheme } from './stores';
import './kit/tokens.css';
import './kit/base.css';

// The main window opens in the desktop's scheme: its theme is on the root before anything is
// drawn, so a dark window never shows the light colours first. The shell applies it again, and
// keeps following the desktop, once it is shown.
if (decideRole(window.location.search) === 'main') document.documentElement.classList.add(resolveTheme('system'));
document.documentElement.classList.remove('page-loading');

const root = document.getElementById('root');
if (root !== null) render(<AppRoot />, root);
