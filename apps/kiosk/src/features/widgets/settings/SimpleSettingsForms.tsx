// The settings forms of the tasks, routines and parent-verification widgets.
import { Checkbox } from "../../../ui";
import { AdjustHeightCheckbox, field, type FormProps } from "./formControls";

/** `tasks.today` and `routines.today`. */
export function ShowCompletedSettingsForm({ widget, settingsDraft, updateSettingsDraft }: FormProps) {
  return (
    <Checkbox
      label="Erledigte anzeigen"
      testId="widget-setting-show-completed"
      checked={field<boolean>(widget.widgetType, settingsDraft, "showCompleted")}
      onChange={(showCompleted) => updateSettingsDraft({ showCompleted })}
    />
  );
}

/** `parent.verifications`: only the height. */
export function AdjustHeightSettingsForm(props: FormProps) {
  return <AdjustHeightCheckbox {...props} />;
}
