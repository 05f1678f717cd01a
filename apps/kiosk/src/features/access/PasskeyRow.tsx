// One passkey of a parent: its name, device and dates, with renaming and removal.
import type { PasskeyCredential } from "@pellora/contracts";
import { Trash2 } from "lucide-react";
import { useState } from "react";

import { zonedFormat } from "../../lib/zonedTime";
import { Button, fieldClass } from "../../ui";
import { passkeyDeviceText, passkeyTransportText } from "./accessTexts";

const germanDate = zonedFormat({ dateStyle: "medium" });

export function PasskeyRow({
  passkey,
  busy,
  onRename,
  onRevoke,
}: {
  passkey: PasskeyCredential;
  busy: boolean;
  onRename(label: string): void;
  onRevoke(): void;
}) {
  const [editing, setEditing] = useState(false);
  const [label, setLabel] = useState(passkey.label);
  return (
    <li className="rounded-2xl border border-slate-200 p-4" data-testid={`passkey-row-${passkey.id}`}>
      <h3 className="text-lg font-bold break-words">{passkey.label}</h3>
      <p className="text-slate-600">{`${passkeyDeviceText(passkey)} · ${passkeyTransportText(passkey.transports)}`}</p>
      <p className="text-sm text-slate-500">
        {`Erstellt ${germanDate.format(new Date(passkey.createdAt))}`}
        {passkey.lastUsedAt ? ` · Zuletzt ${germanDate.format(new Date(passkey.lastUsedAt))}` : ""}
      </p>
      <div className="mt-3 flex flex-wrap gap-3">
        <Button type="button" variant="secondary" disabled={busy} onClick={() => setEditing((e) => !e)}>
          Passkey umbenennen
        </Button>
        <Button
          type="button"
          variant="ghost"
          data-testid={`passkey-remove-${passkey.id}`}
          disabled={busy}
          onClick={onRevoke}
        >
          <Trash2 aria-hidden="true" className="size-5" />
          Passkey entfernen
        </Button>
      </div>
      {editing ? (
        <form
          className="mt-3 flex flex-wrap items-end gap-3"
          onSubmit={(event) => {
            event.preventDefault();
            setEditing(false);
            onRename(label);
          }}
        >
          <label className="flex min-w-40 flex-1 flex-col gap-1 font-semibold">
            Name
            <input
              className={fieldClass}
              maxLength={80}
              value={label}
              onChange={(e) => setLabel(e.target.value)}
              data-testid={`passkey-rename-input-${passkey.id}`}
            />
          </label>
          <Button type="submit" disabled={busy || label.trim() === ""}>
            Speichern
          </Button>
        </form>
      ) : null}
    </li>
  );
}
