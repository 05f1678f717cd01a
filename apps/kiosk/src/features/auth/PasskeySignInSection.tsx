// The passkey part of the sign-in panel: a smartphone or another passkey, and how it is going.
import { Check, KeyRound, Smartphone } from "lucide-react";

import { Button } from "../../ui";
import type { PasskeyStatus, usePasskeySignIn } from "./usePasskeySignIn";

const STATUS_TONE: Record<PasskeyStatus, string> = {
  idle: "",
  pending: "border-sky-200 bg-sky-50 text-sky-800",
  success: "border-emerald-200 bg-emerald-50 text-emerald-800",
  error: "border-amber-200 bg-amber-50 text-amber-900",
  expired: "border-amber-200 bg-amber-50 text-amber-900",
  cancelled: "border-amber-200 bg-amber-50 text-amber-900",
};

export function PasskeySignInSection({ passkey }: { passkey: ReturnType<typeof usePasskeySignIn> }) {
  const pending = passkey.state.status === "pending";
  return (
    <section aria-labelledby="passkey-heading" className="rounded-2xl border border-slate-200 bg-slate-50 p-4">
      <h3 id="passkey-heading" className="flex items-center gap-2 text-lg font-semibold">
        <KeyRound aria-hidden="true" className="size-5" />
        Mit Passkey bestätigen
      </h3>
      <p className="mt-1 text-slate-600">Smartphone, Windows Hello oder Security Key.</p>
      <div className="mt-3 flex flex-wrap gap-2">
        <Button type="button" disabled={pending} onClick={() => void passkey.start("remoteDevice")}>
          <Smartphone aria-hidden="true" className="size-5" />
          {pending ? "Warte auf Smartphone" : "Mit Smartphone bestätigen"}
        </Button>
        <Button
          type="button"
          variant="secondary"
          disabled={pending}
          data-testid="parent-passkey-other-button"
          onClick={() => void passkey.start(undefined)}
        >
          Anderer Passkey
        </Button>
        {pending && (
          <Button type="button" variant="ghost" onClick={passkey.cancel}>
            Abbrechen
          </Button>
        )}
      </div>
      <p className="mt-2 text-sm text-slate-500">QR-Code oder Handy-Auswahl kommt vom Browser.</p>
      {passkey.state.status !== "idle" && (
        <p
          data-testid="parent-passkey-status"
          data-state={passkey.state.status}
          role="status"
          className={`mt-3 flex items-center gap-2 rounded-xl border px-3 py-2 font-medium ${STATUS_TONE[passkey.state.status]}`}
        >
          {passkey.state.status === "success" && <Check aria-hidden="true" className="size-5" />}
          {passkey.state.message}
        </p>
      )}
    </section>
  );
}
