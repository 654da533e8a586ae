import { Clock } from 'lucide-preact';
import { useEffect, useId, useMemo, useState } from 'preact/hooks';
import { call, isInHost, type TimeZoneEntry, type WorkingHours } from '../../bridge';
import { Label, Select, TimeInput, classNames } from '../../kit';
import { SettingsCard } from './SettingsParts';
import { effectiveTimeZone, toggleActiveDay, zoneOptions } from './settingsRules';
import { t } from '../../i18n';
import { weekdayText, weekdaysInOrder } from '../../i18n/formats';

export interface WorkingHoursCardProps {
  workingHours: WorkingHours;
  // Writes the whole record with the fields that the change gives replaced; the change is given
  // the record as it stands at the moment of the write.
  changeWorkingHours: (change: (current: WorkingHours) => Partial<WorkingHours>) => void;
}

// The zones the core offers: undefined until it has answered, null outside the host or when it
// could not answer.
function useListedZones(): readonly TimeZoneEntry[] | null | undefined {
  const [listed, setListed] = useState<readonly TimeZoneEntry[] | null | undefined>(() => (isInHost() ? undefined : null));
  useEffect(() => {
    if (!isInHost()) return undefined;
    let open = true;
    call('timezones.list').then(
      (zones) => {
        if (open) setListed(Array.isArray(zones) ? zones : null);
      },
      (error) => {
        console.error('Failed to list the time zones:', error);
        if (open) setListed(null);
      },
    );
    return () => {
      open = false;
    };
  }, []);
  return listed;
}

export function WorkingHoursCard({ workingHours, changeWorkingHours }: WorkingHoursCardProps) {
  const daysLabelId = useId();
  const startId = useId();
  const endId = useId();
  const zoneId = useId();
  const shownZone = effectiveTimeZone(workingHours);
  const listedZones = useListedZones();
  // Until the core has answered, the zone on show alone, so the list does not change under the
  // user from the page's zones to the system's.
  const options = useMemo(
    () => zoneOptions(shownZone, listedZones === undefined ? [] : listedZones, Date.now(), listedZones === undefined ? () => [] : undefined),
    [shownZone, listedZones],
  );

  return (
    <SettingsCard icon={Clock} title={t('Working Hours')} description={t('Calmora will pause scheduled breaks outside of these hours.')}>
      <div class="settings-field">
        <span class="label" id={daysLabelId}>
          {t('Active Days')}
        </span>
        <div class="settings-days" role="group" aria-labelledby={daysLabelId}>
          {weekdaysInOrder().map((day) => {
            const active = workingHours.activeDays.includes(day);
            const name = weekdayText(day, 'long');
            return (
              <button
                type="button"
                key={day}
                class={classNames('settings-day', active && 'settings-day--active')}
                aria-label={name}
                aria-pressed={active ? 'true' : 'false'}
                onClick={() => changeWorkingHours((current) => ({ activeDays: toggleActiveDay(current.activeDays, day) }))}
              >
                {weekdayText(day, 'narrow')}
              </button>
            );
          })}
        </div>
      </div>
      <div class="settings-times">
        <div class="settings-field">
          <Label htmlFor={startId}>{t('Start Time')}</Label>
          <TimeInput id={startId} value={workingHours.startTime} onTime={(startTime) => changeWorkingHours(() => ({ startTime }))} />
        </div>
        <div class="settings-field">
          <Label htmlFor={endId}>{t('End Time')}</Label>
          <TimeInput id={endId} value={workingHours.endTime} onTime={(endTime) => changeWorkingHours(() => ({ endTime }))} />
        </div>
      </div>
      <div class="settings-field">
        <Label htmlFor={zoneId}>{t('Time Zone')}</Label>
        <Select
          id={zoneId}
          value={shownZone}
          options={options}
          onChange={(timezone) => changeWorkingHours(() => ({ timezone }))}
          aria-describedby={`${zoneId}-hint`}
        />
        <p class="settings-hint" id={`${zoneId}-hint`}>
          {t('Select the time zone for your working hours.')}
        </p>
      </div>
    </SettingsCard>
  );
}
