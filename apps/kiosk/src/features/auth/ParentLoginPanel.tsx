// The sign-in panel: passkey sign-in for parents, the account tiles, the PIN keypad and "Entsperren".
import { Button } from "../../ui";
import { AccountPicker } from "./AccountPicker";
import { PasskeySignInSection } from "./PasskeySignInSection";
import { PinKeypad } from "./PinKeypad";
import { useAccountSignIn } from "./useAccountSignIn";
import { usePasskeySignIn } from "./usePasskeySignIn";

export interface ParentLoginPanelProps {
  onAuthenticated(): void;
  /** The account to propose first. */
  targetUserId?: string;
}

export function ParentLoginPanel({ onAuthenticated, targetUserId }: ParentLoginPanelProps) {
  const signIn = useAccountSignIn(onAuthenticated, targetUserId);
  const passkey = usePasskeySignIn(onAuthenticated);
  const { accounts, selected, error } = signIn;

  return (
    <form
      className="grid gap-5 lg:grid-cols-2 lg:gap-8"
      onSubmit={(event) => {
        event.preventDefault();
        void signIn.submit();
      }}
    >
      <div className="flex flex-col gap-5">
        {accounts.some((a) => a.role === "PARENT") && <PasskeySignInSection passkey={passkey} />}

        <div className="flex items-center gap-3 text-sm font-medium text-slate-500">
          <span className="h-px flex-1 bg-slate-200" />
          oder PIN verwenden
          <span className="h-px flex-1 bg-slate-200" />
        </div>

        {accounts.length === 0 ? (
          <p className="text-slate-600">
            {signIn.loading ? "Accounts werden geladen …" : "Noch kein Account vorhanden."}
          </p>
        ) : (
          <AccountPicker
            accounts={accounts}
            selectedId={signIn.selectedId}
            targetUserId={targetUserId}
            onPick={signIn.pick}
          />
        )}

        {selected && signIn.pinFree && (
          <p className="rounded-xl bg-sky-50 px-3 py-2 text-sky-900">
            Für {selected.displayName} ist keine PIN nötig – einfach anmelden.
          </p>
        )}
      </div>

      <div className="flex flex-col gap-4">
        <PinKeypad pin={signIn.pin} onChange={signIn.typePin} disabled={signIn.signingIn} />

        <Button
          type="submit"
          data-testid="parent-unlock-button"
          disabled={!signIn.canUnlock}
          className="min-h-14 text-lg"
        >
          Entsperren
        </Button>

        {error === "wrong" && (
          <p role="alert" data-testid="parent-pin-error" className="font-semibold text-red-700">
            PIN falsch.
          </p>
        )}
        {error !== null && error !== "wrong" && (
          <p role="alert" data-testid="parent-login-error" className="font-semibold text-red-700">
            {error.failed}
          </p>
        )}
      </div>
    </form>
  );
}
