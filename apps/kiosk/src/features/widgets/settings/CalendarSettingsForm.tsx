// The settings form of the two calendar widgets: the agenda (a list of the next events) and the
// calendar view; both choose their calendars.
import {
  AdjustHeightCheckbox,
  AllOrSomeChecks,
  type FormProps,
  SettingNumber,
  SettingNumberSelect,
} from "./formControls";
import { useWidgetSettingsData } from "./settingsData";

/** The periods offered: those the agenda's record accepts (1 to 7 days). */
const DAY_OPTIONS = [
  ["1", "1 Tag"],
  ["3", "3 Tage"],
  ["7", "7 Tage"],
] as const;

export function CalendarSettingsForm(props: FormProps) {
  const { calendars } = useWidgetSettingsData();
  const agenda = props.widget.widgetType === "calendar.agenda";
  return (
    <div className="flex flex-col gap-4">
      {agenda && (
        <>
          <SettingNumberSelect
            form={props}
            name="days"
            label="Zeitraum"
            testId="widget-setting-calendar-days"
            options={DAY_OPTIONS}
          />
          <SettingNumber
            form={props}
            name="maxEvents"
            label="Max. Termine"
            testId="widget-setting-calendar-max-events"
            min={1}
            max={20}
          />
          <SettingNumber
            form={props}
            name="showOverdueMinutes"
            label="Vergangene Termine anzeigen (Minuten)"
            testId="widget-setting-calendar-show-overdue-minutes"
            min={0}
            max={240}
          />
        </>
      )}
      <AdjustHeightCheckbox {...props} />
      <AllOrSomeChecks
        form={props}
        name="calendarIds"
        title="Kalender"
        allLabel="Alle erlaubten Kalender"
        allTestId="widget-setting-calendar-all"
        entries={calendars}
        fallbackColour="#2563eb"
        testId={(id) => `widget-setting-calendar-${id}`}
      />
    </div>
  );
}
