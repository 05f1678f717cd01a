// The settings form of the timetable widget: which of the family's timetables, and how it is laid out.
import { type FormProps, SelectField, SettingCheckbox, SettingSelect } from "./formControls";
import { useWidgetSettingsData } from "./settingsData";

export const ORIENTATION_OPTIONS = [
  ["HORIZONTAL", "Tage oben"],
  ["VERTICAL", "Zeiten oben"],
] as const;

export function TimetableSettingsForm(props: FormProps) {
  const { settingsDraft, updateSettingsDraft } = props;
  const { timetables } = useWidgetSettingsData();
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
      <SettingCheckbox
        form={props}
        name="showCurrentDayOnly"
        label="Nur aktueller Tag"
        testId="widget-setting-timetable-current-day-only"
      />
      <SettingSelect
        form={props}
        name="orientation"
        label="Ausrichtung"
        testId="widget-setting-timetable-orientation"
        options={ORIENTATION_OPTIONS}
      />
    </div>
  );
}
