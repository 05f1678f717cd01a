// The passkeys part of the identification page, for a parent: add one (a smartphone or another
// authenticator) and the list of those there are.
import { KeyRound, Smartphone } from "lucide-react";

import { Button, Card, CardHeader, fieldClass } from "../../ui";
import { PasskeyRow } from "./PasskeyRow";
import { usePasskeys } from "./usePasskeys";

export function PasskeysSection({ token, userId }: { token: string; userId: string }) {
  const { passkeys, list, name, setName, status, register, rename, revoke, busy } = usePasskeys(token, userId);
  return (
    <Card data-testid="passkeys-section">
      <CardHeader title="Passkeys" />
      <form
        className="flex flex-col gap-3"
        onSubmit={(event) => {
          event.preventDefault();
          register.mutate(null);
        }}
      >
        <label className="flex flex-col gap-1 font-semibold">
          Name
          <input
            className={fieldClass}
            maxLength={80}
            placeholder="Handy, Tablet oder Security Key"
            data-testid="passkey-name-input"
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
        </label>
        <div className="flex flex-wrap gap-3">
          <Button
            type="button"
            variant="secondary"
            disabled={register.isPending}
            onClick={() => register.mutate("remoteDevice")}
          >
            <Smartphone aria-hidden="true" className="size-5" />
            Smartphone hinzufügen
          </Button>
          <Button type="submit" data-testid="profile-passkey-other-button" disabled={register.isPending}>
            <KeyRound aria-hidden="true" className="size-5" />
            Anderer Passkey
          </Button>
        </div>
        <p className="text-sm text-slate-500">QR-Code oder Handy-Auswahl kommt vom Browser.</p>
      </form>
      {status ? (
        <p role="status" className="mt-3 font-semibold text-slate-800" data-testid="profile-passkey-status">
          {status}
        </p>
      ) : null}
      {passkeys.isPending ? <p className="mt-3 text-slate-500">Lädt.</p> : null}
      {passkeys.isSuccess && list.length === 0 ? <p className="mt-3 text-slate-500">Keine Passkeys.</p> : null}
      <ul className="mt-3 flex flex-col gap-3">
        {list.map((passkey) => (
          <PasskeyRow
            key={passkey.id}
            passkey={passkey}
            busy={busy}
            onRename={(label) => rename.mutate({ id: passkey.id, label })}
            onRevoke={() => revoke.mutate(passkey.id)}
          />
        ))}
      </ul>
    </Card>
  );
}
