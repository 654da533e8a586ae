import { Download, History } from 'lucide-preact';
import { useState } from 'preact/hooks';
import { call } from '../../bridge';
import { Button } from '../../kit';
import { SettingsCard } from './SettingsParts';

type ExportState = 'idle' | 'busy' | 'saved' | 'failed';

const messages: Record<ExportState, string> = {
  idle: '',
  busy: '',
  saved: 'History exported.',
  failed: 'The history could not be exported. Please try again.',
};

// The core asks where to save with the desktop's save dialog and writes the file there; a
// cancelled dialog says nothing.
export function HistoryCard() {
  const [state, setState] = useState<ExportState>('idle');
  const exportHistory = async () => {
    setState('busy');
    try {
      const { saved } = await call('history.export');
      setState(saved ? 'saved' : 'idle');
    } catch (error) {
      console.error('Failed to export the history:', error);
      setState('failed');
    }
  };
  return (
    <SettingsCard icon={History} title="History" description="Every break taken or skipped, day by day.">
      <div class="settings-history">
        <Button variant="outline" disabled={state === 'busy'} onClick={() => void exportHistory()}>
          <Download class="settings-history__icon" />
          Export History…
        </Button>
        <p class={state === 'failed' ? 'settings-history__failed' : 'settings-history__note'} role="status">
          {messages[state]}
        </p>
      </div>
    </SettingsCard>
  );
}
