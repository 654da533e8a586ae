import { render } from 'preact';
import { AppRoot } from './AppRoot';
import './kit/tokens.css';

const root = document.getElementById('root');
if (root !== null) render(<AppRoot />, root);
