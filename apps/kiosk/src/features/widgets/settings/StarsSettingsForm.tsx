// The settings form of the stars summary: the week's first day and whose stars are counted.
import { AdjustHeightCheckbox, AllOrSomeChecks, field, type FormProps, SettingSelect } from "./formControls";
import { useWidgetSettingsData } from "./settingsData";

const WEEK_STARTS = [
  ["MONDAY", "Montag"],
  ["TUESDAY", "Dienstag"],
  ["WEDNESDAY", "Mittwoch"],
  ["THURSDAY", "Donnerstag"],
  ["FRIDAY", "Freitag"],
  ["SATURDAY", "Samstag"],
  ["SUNDAY", "Sonntag"],
] as const;

export function StarsSettingsForm(props: FormProps) {
  const { widget, settingsDraft, updateSettingsDraft } = props;
  const { users } = useWidgetSettingsData();
  const type = widget.widgetType;
  return (
    <div className="flex flex-col gap-4">
      <SettingSelect
        form={props}
        name="weekStartsOn"
        label="Wochenstart"
        testId="widget-setting-stars-week-start"
        options={WEEK_STARTS}
      />
      <AllOrSomeChecks
        title="Personen"
        allLabel="Alle aktiven Personen"
        allTestId="widget-setting-stars-all-people"
        entries={users.map((u) => ({ id: u.id, name: u.displayName, color: u.color }))}
        fallbackColour="#64748b"
        chosen={field<string[]>(type, settingsDraft, "personIds")}
        testId={(id) => `widget-setting-stars-person-${id}`}
        onChange={(personIds) => updateSettingsDraft({ personIds })}
      />
      <AdjustHeightCheckbox {...props} />
    </div>
  );
}
