// Setting, changing and removing a person's PIN. A pure form: the owner holds the typed text
// and makes the calls.
import { isPin } from "@pellora/contracts";
import { CircleAlert, CircleCheck } from "lucide-react";
import { useId } from "react";

import { Button } from "../../ui";
import { pinInputError } from "./appearance";

export interface PinSectionProps {
  pinConfigured: boolean;
  pin: string;
  onPinChange: (pin: string) => void;
  onSave: () => void;
  onRemove: () => void;
  disabled?: boolean;
  removeDisabled?: boolean;
  error?: string | null;
  success?: string | null;
}

export function PinSection({
  pinConfigured,
  pin,
  onPinChange,
  onSave,
  onRemove,
  disabled = false,
  removeDisabled = false,
  error,
  success,
}: PinSectionProps) {
  const headingId = useId();
  const fieldId = useId();
  const hintId = useId();
  const ruleId = useId();
  // Never cut: a ninth digit stays in the field and is refused by name.
  const refused = pinInputError(pin);
  return (
    <section aria-label="PIN" className="flex flex-col gap-3">
      <h4 id={headingId} className="m-0 text-lg font-bold">
        PIN
      </h4>
      <p className="m-0 text-base text-slate-600">
        {pinConfigured ? "Für dieses Profil ist eine PIN eingerichtet." : "Dieses Profil hat noch keine PIN."}
      </p>
      <label htmlFor={fieldId} className="text-base font-semibold text-slate-800">
        Neue PIN
      </label>
      <input
        id={fieldId}
        type="password"
        inputMode="numeric"
        autoComplete="new-password"
        aria-describedby={refused ? `${hintId} ${ruleId}` : hintId}
        aria-invalid={refused ? true : undefined}
        data-testid="profile-pin-input"
        value={pin}
        onChange={(event) => onPinChange(event.target.value)}
        className="min-h-14 w-full max-w-xs rounded-2xl border border-slate-300 bg-white px-4 text-2xl tracking-[0.4em] focus-visible:outline-2 focus-visible:outline-sky-600"
      />
      <p id={hintId} className="m-0 text-sm text-slate-500">
        4 bis 8 Ziffern.
      </p>
      {refused && (
        <p
          id={ruleId}
          role="alert"
          data-testid="profile-pin-rule-error"
          className="m-0 text-base font-semibold text-red-700"
        >
          {refused}
        </p>
      )}
      <div className="flex flex-wrap gap-3">
        <Button type="button" data-testid="profile-pin-save-button" disabled={disabled || !isPin(pin)} onClick={onSave}>
          PIN ändern
        </Button>
        <Button
          type="button"
          variant="secondary"
          data-testid="profile-pin-remove-button"
          disabled={disabled || removeDisabled || !pinConfigured}
          onClick={onRemove}
        >
          PIN entfernen
        </Button>
      </div>
      {success && (
        <p role="status" className="m-0 flex items-center gap-2 text-base font-semibold text-green-700">
          <CircleCheck aria-hidden="true" className="size-5" />
          {success}
        </p>
      )}
      {error && (
        <p role="status" className="m-0 flex items-center gap-2 text-base font-semibold text-red-700">
          <CircleAlert aria-hidden="true" className="size-5" />
          {error}
        </p>
      )}
    </section>
  );
}
