// Form fields of the timetable pages: a date and a pick list, each labelled, with an optional hint.
import { Field, fieldClass } from "../../ui";

interface FieldProps {
  label: string;
  hint?: string;
  testId: string;
  value: string;
  onChange: (value: string) => void;
}

export function DateField({ label, hint, testId, value, onChange }: FieldProps) {
  return (
    <Field label={label} hint={hint}>
      {(ids) => (
        <input
          {...ids}
          type="date"
          className={fieldClass}
          data-testid={testId}
          value={value}
          onChange={(e) => onChange(e.target.value)}
        />
      )}
    </Field>
  );
}

export interface SelectOption {
  key: string;
  value: string;
  label: string;
}

export function SelectField({ options, ...field }: FieldProps & { options: readonly SelectOption[] }) {
  return (
    <Field label={field.label} hint={field.hint}>
      {(ids) => (
        <select
          {...ids}
          className={fieldClass}
          data-testid={field.testId}
          value={field.value}
          onChange={(e) => field.onChange(e.target.value)}
        >
          {options.map((o) => (
            <option key={o.key} value={o.value}>
              {o.label}
            </option>
          ))}
        </select>
      )}
    </Field>
  );
}
