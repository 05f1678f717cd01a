// The PIN part of the person editor: the first PIN of a new person, sent with the person, and the
// PIN changes of an existing person, sent at once and on their own.
import type { Role, User } from "@pellora/contracts";

import { coreErrorText } from "../../api/errors";
import { queryKeys } from "../../api/queryKeys";
import { Field, fieldClass } from "../../ui";
import { PinSection } from "./PinSection";
import { usePinChange } from "./usePinChange";

export function FirstPin({ role, pin, onChange }: { role: Role; pin: string; onChange: (pin: string) => void }) {
  const parent = role === "PARENT";
  return (
    <Field
      label={parent ? "Eltern-PIN" : "Kinder-PIN"}
      hint={parent ? undefined : "Optional. Ohne PIN meldet sich das Kind direkt an; mit PIN ist die eigene PIN nötig."}
    >
      {(ids) => (
        <input
          {...ids}
          type="password"
          inputMode="numeric"
          autoComplete="new-password"
          data-testid="person-parent-pin-input"
          className={`${fieldClass} max-w-xs tracking-[0.4em]`}
          value={pin}
          onChange={(e) => onChange(e.target.value)}
        />
      )}
    </Field>
  );
}

const PIN_REFRESH = [queryKeys.users(), queryKeys.dashboard()];
const pinFailure = (failure: unknown) => coreErrorText(failure, "PIN konnte nicht gespeichert werden");

export function PersonPin({ person, token }: { person: User; token: string }) {
  const pin = usePinChange({ userId: person.id, token, invalidate: PIN_REFRESH, failureText: pinFailure });
  return (
    <PinSection pinConfigured={person.pinConfigured} removeDisabled={person.role === "PARENT"} {...pin.sectionProps} />
  );
}
