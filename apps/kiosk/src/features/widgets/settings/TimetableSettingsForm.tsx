// The settings form of the timetable widget: which of the family's timetables, and how it is laid out.
import { Checkbox } from "../../../ui";
import { field, type FormProps, SelectField } from "./formControls";
import { useWidgetSettingsData } from "./settingsData";

export const ORIENTATION_OPTIONS = [
  ["HORIZONTAL", "Tage oben"],
  ["VERTICAL", "Zeiten oben"],
] as const;

export function TimetableSettingsForm({ widget, settingsDraft, updateSettingsDraft }: FormProps) {
  const { timetables } = useWidgetSettingsData();
  const type = widget.widgetType;
  const stored = settingsDraft.timetableId;
  const chosen = stored === undefined ? (timetables[0]?.timetable.id ?? "") : typeof stored === "string" ? stored : "";
  const options =
    timetables.length === 0
      ? ([["", "Kein Stundenplan"]] as const)
      : timetables.map((t) => [t.timetable.id, `${t.personName}: ${t.timetable.name}`] as const);
  return (
    <div className="flex flex-col gap-4">
      <SelectField
        label="Stundenplan"
        testId="widget-setting-timetable-id"
        value={chosen}
        options={options}
        onChange={(id) => updateSettingsDraft({ timetableId: id === "" ? null : id })}
      />
      <Checkbox
        label="Nur aktueller Tag"
        testId="widget-setting-timetable-current-day-only"
        checked={field<boolean>(type, settingsDraft, "showCurrentDayOnly")}
        onChange={(showCurrentDayOnly) => updateSettingsDraft({ showCurrentDayOnly })}
      />
      <SelectField
        label="Ausrichtung"
        testId="widget-setting-timetable-orientation"
        value={field<string>(type, settingsDraft, "orientation")}
        options={ORIENTATION_OPTIONS}
        onChange={(orientation) => updateSettingsDraft({ orientation })}
      />
    </div>
  );
}
