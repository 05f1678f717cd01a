// The settings form of the notes board.
import { TextField } from "../../../ui";
import { AdjustHeightCheckbox, type FormProps, SettingCheckbox, SettingSelect } from "./formControls";

const ACCENTS = [
  ["YELLOW", "Gelb"],
  ["MINT", "Mint"],
  ["ROSE", "Rosa"],
  ["SKY", "Hellblau"],
  ["LAVENDER", "Lavendel"],
  ["APRICOT", "Apricot"],
] as const;

export function NotesSettingsForm(props: FormProps) {
  const { settingsDraft, updateSettingsDraft } = props;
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
      <SettingSelect form={props} name="accent" label="Akzent" testId="widget-setting-note-accent" options={ACCENTS} />
      <SettingCheckbox
        form={props}
        name="allowAnonymous"
        label="Anonyme Notizen erlauben"
        testId="widget-setting-note-allow-anonymous"
      />
      <AdjustHeightCheckbox {...props} />
    </div>
  );
}
