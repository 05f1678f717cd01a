// The settings form of the stars summary: the week's first day and whose stars are counted.
import { Checkbox } from "../../../ui";
import { AdjustHeightCheckbox, CheckGroup, ColourDot, field, type FormProps, SettingSelect } from "./formControls";
import { toggledPerson } from "./selection";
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
  const personIds = field<string[]>(type, settingsDraft, "personIds");
  const all = personIds.length === 0;
  const allIds = users.map((u) => u.id);
  return (
    <div className="flex flex-col gap-4">
      <SettingSelect
        form={props}
        name="weekStartsOn"
        label="Wochenstart"
        testId="widget-setting-stars-week-start"
        options={WEEK_STARTS}
      />
      <CheckGroup title="Personen">
        <Checkbox
          label="Alle aktiven Personen"
          testId="widget-setting-stars-all-people"
          checked={all}
          onChange={(on) => updateSettingsDraft({ personIds: on ? [] : allIds })}
        />
        {users.map((user) => (
          <Checkbox
            key={user.id}
            label={
              <span className="flex items-center gap-2">
                <ColourDot colour={user.color} fallback="#64748b" />
                {user.displayName}
              </span>
            }
            testId={`widget-setting-stars-person-${user.id}`}
            checked={all || personIds.includes(user.id)}
            onChange={(on) => updateSettingsDraft({ personIds: toggledPerson(personIds, allIds, user.id, on) })}
          />
        ))}
      </CheckGroup>
      <AdjustHeightCheckbox {...props} />
    </div>
  );
}
