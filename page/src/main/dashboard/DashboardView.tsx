import { Hand, Pause, Pencil, Play, Plus, Trash2 } from 'lucide-preact';
import { useId, useState } from 'preact/hooks';
import type { BreakDefinition } from '../../bridge';
import { Button, Card, CardContent, CardDescription, CardHeader, CardTitle, Dialog, IconButton, Toggle, announce, breakIconComponent } from '../../kit';
import { useStore, type BreakStore, type SchedulerStatusMirror } from '../../stores';
import { BreakForm } from '../editor/BreakForm';
import { NextBreakCard } from './NextBreakCard';
import { greeting, scheduleSummary } from './texts';
import { WeekCard } from './WeekCard';
import './DashboardView.css';
import { t, tx } from '../../i18n';

export interface DashboardViewProps {
  breakStore: BreakStore;
  schedulerStatus: SchedulerStatusMirror;
}

// The main window's home: the greeting, the countdown to the next break, the pause of the
// whole schedule, and the break list with its dialogs.
export function DashboardView({ breakStore, schedulerStatus }: DashboardViewProps) {
  const { breaks, isLoading } = useStore(breakStore);
  // Only what this view shows of the status: the countdown card follows every tick by itself,
  // so a tick redraws one line of text rather than the whole view. The greeting's hour is read
  // at every tick too, and redraws the view when it changes.
  const isPaused = useStore(schedulerStatus, (status) => status.isPaused);
  const hour = useStore(schedulerStatus, () => new Date().getHours());
  const [isAdding, setAdding] = useState(false);
  const [editing, setEditing] = useState<BreakDefinition | null>(null);
  const [deleting, setDeleting] = useState<BreakDefinition | null>(null);
  // A pause with no break switched on holds nothing back, and would silently hold back the first
  // break the user then adds or switches on: the pause is offered only where there is something
  // to pause. "Resume" stays whenever the schedule is paused.
  const canPause = !isLoading && breaks.some((definition) => definition.enabled);
  // The core refused the open dialog's change: the dialog stays open and says so.
  const [refused, setRefused] = useState(false);
  const closeDialogs = () => {
    setAdding(false);
    setEditing(null);
    setDeleting(null);
    setRefused(false);
  };
  const refusal = refused ? (
    <p class="dashboard__refused" role="alert">
      {t('The change could not be saved, so nothing was changed. Please try again.')}
    </p>
  ) : null;

  return (
    <div class="dashboard">
      <header class="dashboard__header">
        <div class="dashboard__greeting">
          <h1 class="dashboard__title">
            {greeting(hour)}
            {/* Drawn, not the emoji: without a colour emoji font the glyph draws as nothing. */}
            <Hand class="dashboard__wave" aria-hidden="true" />
          </h1>
          <p class="dashboard__muted">{t('Here is your wellness summary for today.')}</p>
        </div>
        <div class="dashboard__actions">
          {isPaused ? (
            <Button variant="outline" data-testid="pause-toggle" onClick={() => void schedulerStatus.resumeScheduler()}>
              <Play class="dashboard__button-icon" />
              {t('Resume')}
            </Button>
          ) : (
            canPause && (
              <Button variant="outline" data-testid="pause-toggle" onClick={() => void schedulerStatus.pauseScheduler()}>
                <Pause class="dashboard__button-icon" />
                {t('Pause All')}
              </Button>
            )
          )}
          <Button onClick={() => setAdding(true)}>
            <Plus class="dashboard__button-icon" />
            {t('Add Break')}
          </Button>
        </div>
      </header>

      <LiveNextBreakCard schedulerStatus={schedulerStatus} />

      <WeekCard />

      <section class="dashboard__schedule" aria-labelledby="break-schedule-heading">
        <div>
          <h2 class="dashboard__section-title" id="break-schedule-heading">
            {t('Break Schedule')}
          </h2>
          <p class="dashboard__small-muted">{t('Manage your routines and intervals.')}</p>
        </div>
        {isLoading ? (
          <p class="dashboard__small-muted pulse">{t('Loading schedule...')}</p>
        ) : breaks.length === 0 ? (
          <div class="dashboard__empty">
            <p class="dashboard__small-muted">{t('No breaks yet. Add one to start your routine.')}</p>
            <Button variant="outline" onClick={() => setAdding(true)}>
              <Plus class="dashboard__button-icon" />
              {t('Add Break')}
            </Button>
          </div>
        ) : (
          <div class="dashboard__grid">
            {breaks.map((definition) => (
              <BreakCard
                key={definition.id}
                definition={definition}
                onToggle={() => void breakStore.toggleBreak(definition.id)}
                onEdit={() => setEditing(structuredClone(definition))}
                onDelete={() => setDeleting(definition)}
              />
            ))}
          </div>
        )}
      </section>

      <Dialog isOpen={isAdding} onClose={closeDialogs} title={t('Add New Break')} description={t('Configure a new wellness break schedule.')}>
        {refusal}
        <BreakForm
          onSubmit={async (record) => {
            if (await breakStore.addBreak(record)) {
              closeDialogs();
              announce(t('{name} added.', { name: record.name }));
            } else {
              setRefused(true);
            }
          }}
          onCancel={closeDialogs}
        />
      </Dialog>

      <Dialog isOpen={editing !== null} onClose={closeDialogs} title={t('Edit Break')} description={t('Update your existing schedule.')}>
        {refusal}
        {editing !== null && (
          <BreakForm
            key={editing.id}
            initialBreak={editing}
            onSubmit={async (record) => {
              if (await breakStore.updateBreak(record.id, record)) closeDialogs();
              else setRefused(true);
            }}
            onCancel={closeDialogs}
          />
        )}
      </Dialog>

      <Dialog
        isOpen={deleting !== null}
        onClose={closeDialogs}
        title={t('Delete Schedule')}
        description={t('Are you sure you want to delete this schedule?')}
      >
        {refusal}
        {deleting !== null && (
          <div class="dashboard__confirm">
            <p class="dashboard__small-muted dashboard__confirm-text">
              {tx('This action cannot be undone. This will permanently delete the {name} schedule.', {
                name: <strong>{deleting.name}</strong>,
              })}
            </p>
            <div class="dashboard__confirm-buttons">
              <Button variant="outline" onClick={closeDialogs}>
                {t('Cancel')}
              </Button>
              <Button
                class="dashboard__delete-button"
                onClick={async () => {
                  if (await breakStore.deleteBreak(deleting.id)) {
                    closeDialogs();
                    announce(t('{name} deleted.', { name: deleting.name }));
                  } else {
                    setRefused(true);
                  }
                }}
              >
                {t('Delete')}
              </Button>
            </div>
          </div>
        )}
      </Dialog>
    </div>
  );
}

interface BreakCardProps {
  definition: BreakDefinition;
  onToggle: () => void;
  onEdit: () => void;
  onDelete: () => void;
}

// One break of the list. The card is named by the break, and so is its switch, which the summary
// describes; the summary and the On/Off word are paragraphs, so assistive technology reads them as
// it reads the description. The card carries the break's id for tests that must tell two breaks
// of the same name apart.
function BreakCard({ definition, onToggle, onEdit, onDelete }: BreakCardProps) {
  const titleId = useId();
  const summaryId = useId();
  const Icon = breakIconComponent(definition.icon);
  return (
    <Card class="break-card" role="article" aria-labelledby={titleId} data-break-id={definition.id}>
      <CardHeader class="break-card__header">
        <div class="break-card__tile">
          <Icon class="break-card__icon" />
        </div>
        <div class="break-card__texts">
          <CardTitle class="break-card__name" id={titleId}>
            {definition.name}
          </CardTitle>
          <CardDescription class="break-card__description">
            {definition.description === '' ? t('No description provided.') : definition.description}
          </CardDescription>
        </div>
        <div class="break-card__actions">
          <IconButton size="sm" title={t('Edit')} onClick={onEdit}>
            <Pencil class="break-card__action-icon" />
          </IconButton>
          <IconButton size="sm" title={t('Delete')} class="break-card__delete" onClick={onDelete}>
            <Trash2 class="break-card__action-icon" />
          </IconButton>
        </div>
      </CardHeader>
      <CardContent>
        <div class="break-card__bottom">
          <p class="dashboard__small-muted break-card__summary" id={summaryId}>
            {scheduleSummary(definition)}
          </p>
          <div class="break-card__switch">
            <p class="break-card__state">{definition.enabled ? t('On') : t('Off')}</p>
            <Toggle pressed={definition.enabled} onPressedChange={onToggle} aria-labelledby={titleId} aria-describedby={summaryId} />
          </div>
        </div>
      </CardContent>
    </Card>
  );
}

// The countdown card, drawn again with every tick of the status.
function LiveNextBreakCard({ schedulerStatus }: { schedulerStatus: SchedulerStatusMirror }) {
  const status = useStore(schedulerStatus);
  return <NextBreakCard status={status} />;
}
