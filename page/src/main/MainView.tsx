import type { SettingsStore } from '../stores';
import './MainView.css';

export interface MainViewProps {
  settingsStore: SettingsStore;
}

// The main window's first form: the product's name and logo.
export function MainView(_props: MainViewProps) {
  return (
    <main class="main-view">
      <img class="main-view__logo" src="/Calmora.png" alt="" width={96} height={96} />
      <h1 class="main-view__name">Calmora</h1>
    </main>
  );
}
