import { Download, History } from 'lucide-preact';
import { useState } from 'preact/hooks';
import { call } from '../../bridge';
import { Button } from '../../kit';
import { SettingsCard } from './SettingsParts';
import { t, N_ } from '../../i18n';

type ExportState = 'idle' | 'busy' | 'saved' | 'failed';

const failedText = N_('The history could not be exported. Please try again.');

// Where the file went, so the person can find it again.
function savedText(path: unknown): string {
  return typeof path === 'string' && path !== '' ? t('History exported to {path}.', { path }) : t('History exported.');
}

// The core asks where to save with the desktop's save dialog and writes the file there; a
// cancelled dialog says nothing.
export function HistoryCard() {
  const [state, setState] = useState<ExportState>('idle');
  const [note, setNote] = useState('');
  const exportHistory = async () => {
    setState('busy');
    setNote('');
    try {
      const { saved, path } = await call('history.export');
      setState(saved ? 'saved' : 'idle');
      setNote(saved ? savedText(path) : '');
    } catch (error) {
      console.error('Failed to export the history:', error);
      setState('failed');
      setNote(t(failedText));
    }
  };
  return (
    <SettingsCard icon={History} title={t('History')} description={t('Every break taken or skipped, day by day.')}>
      <div class="settings-history">
        <Button variant="outline" disabled={state === 'busy'} onClick={() => void exportHistory()}>
          <Download class="settings-history__icon" />
          {t('Export History…')}
        </Button>
        <p class={state === 'failed' ? 'settings-history__failed' : 'settings-history__note'} role="status">
          {note}
        </p>
      </div>
    </SettingsCard>
  );
}
