import { render } from 'preact';
import { AppRoot } from './AppRoot';
import './kit/tokens.css';
import './kit/base.css';

const root = document.getElementById('root');
if (root !== null) render(<AppRoot />, root);
