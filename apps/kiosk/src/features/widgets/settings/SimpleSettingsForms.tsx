// The settings forms of the tasks, routines and parent-verification widgets.
import { AdjustHeightCheckbox, type FormProps, SettingCheckbox } from "./formControls";

/** `tasks.today` and `routines.today`. */
export function ShowCompletedSettingsForm(props: FormProps) {
  return (
    <SettingCheckbox
      form={props}
      name="showCompleted"
      label="Erledigte anzeigen"
      testId="widget-setting-show-completed"
    />
  );
}

/** `parent.verifications`: only the height. */
export function AdjustHeightSettingsForm(props: FormProps) {
  return <AdjustHeightCheckbox {...props} />;
}
