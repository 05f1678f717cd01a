// The settings form of the two calendar widgets: the agenda (a list of the next events) and the
// calendar view; both choose their calendars.
import { Checkbox } from "../../../ui";
import {
  AdjustHeightCheckbox,
  CheckGroup,
  ColourDot,
  field,
  type FormProps,
  SelectField,
  SettingNumber,
} from "./formControls";
import { toggledPerson } from "./selection";
import { useWidgetSettingsData } from "./settingsData";

/** The periods offered: those the agenda's record accepts (1 to 7 days). */
const DAY_OPTIONS = [
  ["1", "1 Tag"],
  ["3", "3 Tage"],
  ["7", "7 Tage"],
] as const;

export function CalendarSettingsForm(props: FormProps) {
  const { widget, settingsDraft, updateSettingsDraft } = props;
  const { calendars } = useWidgetSettingsData();
  const agenda = widget.widgetType === "calendar.agenda";
  const type = widget.widgetType;
  const calendarIds = field<string[]>(type, settingsDraft, "calendarIds");
  const all = calendarIds.length === 0;
  const allIds = calendars.map((c) => c.id);
  const days = field<number>(type, settingsDraft, "days");
  return (
    <div className="flex flex-col gap-4">
      {agenda && (
        <>
          <SelectField
            label="Zeitraum"
            testId="widget-setting-calendar-days"
            value={String(days)}
            options={DAY_OPTIONS}
            onChange={(value) => updateSettingsDraft({ days: Number(value) })}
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
      <CheckGroup title="Kalender">
        <Checkbox
          label="Alle erlaubten Kalender"
          testId="widget-setting-calendar-all"
          checked={all}
          onChange={(on) => updateSettingsDraft({ calendarIds: on ? [] : allIds })}
        />
        {calendars.map((calendar) => (
          <Checkbox
            key={calendar.id}
            label={
              <span className="flex items-center gap-2">
                <ColourDot colour={calendar.color} fallback="#2563eb" />
                {calendar.name}
              </span>
            }
            testId={`widget-setting-calendar-${calendar.id}`}
            checked={all || calendarIds.includes(calendar.id)}
            // Like the people of the stars form: a calendar pressed while all are on leaves the others.
            onChange={(on) => updateSettingsDraft({ calendarIds: toggledPerson(calendarIds, allIds, calendar.id, on) })}
          />
        ))}
      </CheckGroup>
    </div>
  );
}
