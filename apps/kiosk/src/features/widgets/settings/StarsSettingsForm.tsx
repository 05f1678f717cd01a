// The settings form of the stars summary: the week's first day and whose stars are counted.
import { AdjustHeightCheckbox, AllOrSomeChecks, type FormProps, SettingSelect } from "./formControls";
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
  const { users } = useWidgetSettingsData();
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
        form={props}
        name="personIds"
        title="Personen"
        allLabel="Alle aktiven Personen"
        allTestId="widget-setting-stars-all-people"
        entries={users.map((u) => ({ id: u.id, name: u.displayName, color: u.color }))}
        fallbackColour="#64748b"
        testId={(id) => `widget-setting-stars-person-${id}`}
      />
      <AdjustHeightCheckbox {...props} />
    </div>
  );
}
