// The controls the settings forms are made of, and how a form reads a draft's field: the value
// when present, else the record's default.
import type { WidgetType } from "@pellora/contracts";
import { isColour, widgetSettingsDefaults } from "@pellora/contracts";
import { type ReactNode, useId, useState } from "react";

import { Checkbox, fieldClass } from "../../../ui";
import type { WidgetSettingsFormProps } from "../types";
import type { SettingsDraft } from "../types";
import { toggled, toggledPerson } from "./selection";

export type FormProps = WidgetSettingsFormProps;

const defaultsCache = new Map<WidgetType, Record<string, unknown>>();

/** The settings record of `type` with every field at its default. */
export function settingsDefaults(type: WidgetType): Readonly<Record<string, unknown>> {
  let defaults = defaultsCache.get(type);
  if (!defaults) {
    defaults = widgetSettingsDefaults(type);
    defaultsCache.set(type, defaults);
  }
  return defaults;
}

/** The draft's field, or the type's default when the draft lacks it. */
export function field<T>(type: WidgetType, draft: SettingsDraft, name: string): T {
  return (draft[name] === undefined ? settingsDefaults(type)[name] : draft[name]) as T;
}

/** The form's setting `name` as the draft holds it, or its type's default. */
export function setting<T>(form: FormProps, name: string): T {
  return field<T>(form.widget.widgetType, form.settingsDraft, name);
}

/** A number field's text as a number: empty gives 0, anything else not a number gives NaN. */
export function numberFromText(text: string): number {
  return text.trim() === "" ? 0 : Number(text);
}

export function FieldLabel({ children }: { children: ReactNode }) {
  return <span className="text-base font-semibold text-slate-800">{children}</span>;
}

/** A control of the settings form under its label; `children` gets the id the label points at. */
export function LabelledSetting({ label, children }: { label: string; children: (id: string) => ReactNode }) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id}>
        <FieldLabel>{label}</FieldLabel>
      </label>
      {children(id)}
    </div>
  );
}

export function NumberField({
  label,
  testId,
  value,
  min,
  max,
  step,
  note,
  onChange,
}: {
  label: string;
  testId: string;
  value: number;
  min: number;
  max: number;
  step?: number;
  note?: string;
  onChange: (value: number) => void;
}) {
  // The text as typed, so that a cleared field stays empty while its value is 0.
  const [text, setText] = useState(Number.isNaN(value) ? "" : String(value));
  const typed = numberFromText(text);
  if (typed !== value && !(Number.isNaN(typed) && Number.isNaN(value))) setText(String(value));
  return (
    <LabelledSetting label={label}>
      {(id) => (
        <>
          {note && <p className="m-0 text-sm text-slate-500">{note}</p>}
          <input
            id={id}
            type="number"
            inputMode="numeric"
            data-testid={testId}
            className={fieldClass}
            min={min}
            max={max}
            step={step}
            value={text}
            onChange={(event) => {
              setText(event.target.value);
              onChange(numberFromText(event.target.value));
            }}
          />
        </>
      )}
    </LabelledSetting>
  );
}

/** The choices of a drop-down: value and German label. */
export type SelectOptions = readonly (readonly [value: string, label: string])[];

export function SelectField({
  label,
  testId,
  value,
  options,
  onChange,
}: {
  label: string;
  testId: string;
  value: string;
  options: SelectOptions;
  onChange: (value: string) => void;
}) {
  return (
    <LabelledSetting label={label}>
      {(id) => (
        <select
          id={id}
          data-testid={testId}
          className={fieldClass}
          value={value}
          onChange={(event) => onChange(event.target.value)}
        >
          {options.map(([v, text]) => (
            <option key={v} value={v}>
              {text}
            </option>
          ))}
        </select>
      )}
    </LabelledSetting>
  );
}

/** A titled group of checkboxes. */
export function CheckGroup({ title, children }: { title: string; children: ReactNode }) {
  return (
    <fieldset className="m-0 flex flex-col gap-1 border-0 p-0">
      <legend className="mb-1 p-0">
        <FieldLabel>{title}</FieldLabel>
      </legend>
      {children}
    </fieldset>
  );
}

export function AmberHint({ testId, children }: { testId: string; children: ReactNode }) {
  return (
    <p data-testid={testId} className="m-0 rounded-xl bg-amber-50 px-3 py-2 text-base text-amber-800">
      {children}
    </p>
  );
}

/** A form row bound to the draft's field `name`: it shows the field and writes it back. */
interface BoundRow {
  form: FormProps;
  name: string;
  label: string;
  testId: string;
}

const write = (form: FormProps, name: string) => (value: unknown) => form.updateSettingsDraft({ [name]: value });

/** A checkbox for the draft's boolean field `name`. */
export function SettingCheckbox({ form, name, label, testId }: BoundRow) {
  return <Checkbox label={label} testId={testId} checked={setting<boolean>(form, name)} onChange={write(form, name)} />;
}

/** A drop-down for the draft's text field `name`. */
export function SettingSelect({ options, ...row }: BoundRow & { options: SelectOptions }) {
  return (
    <SelectField
      label={row.label}
      testId={row.testId}
      value={setting<string>(row.form, row.name)}
      options={options}
      onChange={write(row.form, row.name)}
    />
  );
}

/** A drop-down of numbers (offered as text) for the draft's number field `name`. */
export function SettingNumberSelect({ options, ...row }: BoundRow & { options: SelectOptions }) {
  return (
    <SelectField
      label={row.label}
      testId={row.testId}
      value={String(setting<number>(row.form, row.name))}
      options={options}
      onChange={(value) => row.form.updateSettingsDraft({ [row.name]: Number(value) })}
    />
  );
}

/** A number field for the draft's number field `name`. */
export function SettingNumber({ min, max, note, ...row }: BoundRow & { min: number; max: number; note?: string }) {
  return (
    <NumberField
      label={row.label}
      testId={row.testId}
      note={note}
      value={setting<number>(row.form, row.name)}
      min={min}
      max={max}
      onChange={write(row.form, row.name)}
    />
  );
}

/** "Höhe automatisch an Inhalt anpassen", on or off when absent as the type's record says. */
export function AdjustHeightCheckbox(props: FormProps) {
  return (
    <SettingCheckbox
      form={props}
      name="adjustHeight"
      label="Höhe automatisch an Inhalt anpassen"
      testId="widget-setting-adjust-height"
    />
  );
}

/** A colour dot before a name; grey-blue when the colour is no #rrggbb. */
export function ColourDot({ colour, fallback }: { colour: string | null | undefined; fallback: string }) {
  const safe = isColour(colour) ? colour : fallback;
  return <span aria-hidden="true" className="inline-block size-3 shrink-0 rounded-full" style={{ background: safe }} />;
}

/** One entry of a many-of choice: its value, label and an optional second line. */
export interface Choice<V> {
  value: V;
  label: ReactNode;
  detail?: ReactNode;
}

/** One checkbox per choice for a list of chosen values; `toggle` says how a tick changes the list. */
export function ChoiceChecks<V extends string | number>({
  choices,
  chosen,
  testId,
  onChange,
  toggle = toggled,
}: {
  choices: readonly Choice<V>[];
  chosen: readonly V[];
  testId: (value: V) => string;
  onChange: (next: V[]) => void;
  toggle?: (list: readonly V[], value: V, on: boolean) => V[];
}) {
  return choices.map(({ value, label, detail }) => (
    <Checkbox
      key={value}
      label={label}
      testId={testId(value)}
      checked={chosen.includes(value)}
      onChange={(on) => onChange(toggle(chosen, value, on))}
    >
      {detail}
    </Checkbox>
  ));
}

/** `ChoiceChecks` for the draft's list field `name`. */
export function SettingChoiceChecks<V extends string | number>({
  form,
  name,
  ...checks
}: { form: FormProps; name: string } & Omit<Parameters<typeof ChoiceChecks<V>>[0], "chosen" | "onChange">) {
  return <ChoiceChecks {...checks} chosen={setting<V[]>(form, name)} onChange={write(form, name)} />;
}

/**
 * "All" and one checkbox per entry (with its colour) for the draft's list field `name`, where
 * empty means everybody; an
 * entry ticked off while all are on leaves the others.
 */
export function AllOrSomeChecks({
  form,
  name,
  title,
  allLabel,
  allTestId,
  entries,
  fallbackColour,
  testId,
}: {
  form: FormProps;
  /** The draft's list field. */
  name: string;
  title: string;
  allLabel: string;
  allTestId: string;
  entries: readonly { id: string; name: string; color?: string | null }[];
  fallbackColour: string;
  testId: (id: string) => string;
}) {
  const chosen = setting<string[]>(form, name);
  const onChange = write(form, name);
  const all = chosen.length === 0;
  const allIds = entries.map((e) => e.id);
  return (
    <CheckGroup title={title}>
      <Checkbox label={allLabel} testId={allTestId} checked={all} onChange={(on) => onChange(on ? [] : allIds)} />
      {entries.map((entry) => (
        <Checkbox
          key={entry.id}
          label={
            <span className="flex items-center gap-2">
              <ColourDot colour={entry.color} fallback={fallbackColour} />
              {entry.name}
            </span>
          }
          testId={testId(entry.id)}
          checked={all || chosen.includes(entry.id)}
          onChange={(on) => onChange(toggledPerson(chosen, allIds, entry.id, on))}
        />
      ))}
    </CheckGroup>
  );
}
