// The settings form of the notes board.
import { Checkbox, TextField } from "../../../ui";
import { AdjustHeightCheckbox, field, type FormProps, SelectField } from "./formControls";

const ACCENTS = [
  ["YELLOW", "Gelb"],
  ["MINT", "Mint"],
  ["ROSE", "Rosa"],
  ["SKY", "Hellblau"],
  ["LAVENDER", "Lavendel"],
  ["APRICOT", "Apricot"],
] as const;

export function NotesSettingsForm(props: FormProps) {
  const { widget, settingsDraft, updateSettingsDraft } = props;
  const type = widget.widgetType;
  const placeholder = settingsDraft.placeholder;
  return (
    <div className="flex flex-col gap-4">
      <TextField
        label="Platzhalter"
        testId="widget-setting-note-placeholder"
        value={typeof placeholder === "string" ? placeholder : "Pizza, Pfannkuchen, Brotdosen-Idee..."}
        maxLength={120}
        onChange={(text) => updateSettingsDraft({ placeholder: text })}
      />
      <SelectField
        label="Akzent"
        testId="widget-setting-note-accent"
        value={field<string>(type, settingsDraft, "accent")}
        options={ACCENTS}
        onChange={(accent) => updateSettingsDraft({ accent })}
      />
      <Checkbox
        label="Anonyme Notizen erlauben"
        testId="widget-setting-note-allow-anonymous"
        checked={field<boolean>(type, settingsDraft, "allowAnonymous")}
        onChange={(allowAnonymous) => updateSettingsDraft({ allowAnonymous })}
      />
      <AdjustHeightCheckbox {...props} />
    </div>
  );
}
