// The PIN dialog behind `useParentAuth`: a parent's sign-in, or a given person's.
import { type Profile } from "@pellora/contracts";
import { useQuery } from "@tanstack/react-query";
import { useId, useState } from "react";

import { coreApi } from "../../app/runtimeConfig";
import { Button, mergeClasses, Modal } from "../../ui";
import { AvatarView } from "../avatar";
import { useKioskSessionStore } from "./kioskSession";

export interface SignInRequest {
  parentOnly: boolean;
  targetUserId?: string;
  resolve: (ok: boolean) => void;
}

export function SignInDialog({ request, onDone }: { request: SignInRequest; onDone: (ok: boolean) => void }) {
  const titleId = useId();
  const pinId = useId();
  const profiles = useQuery({ queryKey: ["profiles"], queryFn: () => coreApi.listProfiles() });
  const people = (profiles.data ?? []).filter(
    (p: Profile) =>
      p.active && (request.targetUserId ? p.id === request.targetUserId : !request.parentOnly || p.role === "PARENT"),
  );
  const [chosen, setChosen] = useState<string | null>(request.targetUserId ?? null);
  const [pin, setPin] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [pending, setPending] = useState(false);
  const selected = chosen ?? (people.length === 1 ? people[0]!.id : null);

  const submit = async () => {
    if (!selected) {
      setError("Bitte wähle aus, wer sich anmeldet.");
      return;
    }
    setPending(true);
    setError(null);
    try {
      const result = await coreApi.loginAccount({ userId: selected, pin });
      if (!result.authenticated || !result.sessionToken) {
        setError("Die PIN stimmt nicht.");
      } else if (request.parentOnly && result.scope !== "PARENT") {
        setError("Bitte melde dich als Elternteil an.");
      } else {
        useKioskSessionStore.getState().setSession(result.sessionToken, result.userId, result.scope);
        onDone(true);
        return;
      }
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : "Die Anmeldung ist fehlgeschlagen.");
    } finally {
      setPending(false);
    }
    setPin("");
  };

  return (
    <Modal aria-labelledby={titleId} onEscape={() => onDone(false)} className="max-w-lg" data-testid="sign-in-dialog">
      <form
        className="flex flex-col gap-5"
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <h2 id={titleId} className="m-0 text-2xl font-bold">
          {request.parentOnly ? "Eltern-Anmeldung" : "Anmelden"}
        </h2>
        {profiles.isLoading && <p className="m-0 text-base text-slate-500">Personen werden geladen...</p>}
        <div className="grid grid-cols-2 gap-3" role="group" aria-label="Wer meldet sich an?">
          {people.map((person) => (
            <button
              key={person.id}
              type="button"
              aria-pressed={selected === person.id}
              onClick={() => setChosen(person.id)}
              className={mergeClasses(
                "flex min-h-16 cursor-pointer items-center gap-3 rounded-2xl border-2 border-slate-200 bg-white p-2 text-left text-lg font-semibold transition",
                "focus-visible:outline-2 focus-visible:outline-sky-600",
                selected === person.id && "border-sky-600 bg-sky-50",
              )}
            >
              <span className="size-12 shrink-0">
                <AvatarView avatar={person.avatar} uid={`sign-in-${person.id}-`} />
              </span>
              {person.displayName}
            </button>
          ))}
        </div>
        <label htmlFor={pinId} className="flex flex-col gap-1 text-base font-semibold text-slate-700">
          PIN
          <input
            id={pinId}
            type="password"
            inputMode="numeric"
            autoComplete="off"
            value={pin}
            onChange={(event) => setPin(event.target.value)}
            className="min-h-12 rounded-xl border-2 border-slate-200 px-4 text-2xl tracking-widest text-slate-950 focus:border-sky-600 focus:outline-none"
          />
        </label>
        {error && (
          <p role="alert" className="m-0 text-base font-semibold text-red-700">
            {error}
          </p>
        )}
        <div className="flex justify-end gap-3">
          <Button variant="secondary" type="button" onClick={() => onDone(false)}>
            Abbrechen
          </Button>
          <Button type="submit" disabled={pending}>
            Anmelden
          </Button>
        </div>
      </form>
    </Modal>
  );
}
