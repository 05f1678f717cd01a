// The first-run set-up: the family's name, its first parent and the parent's PIN.
import { isPin } from "@pellora/contracts";
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { Wifi, WifiOff } from "lucide-react";
import { useId, useState } from "react";

import { coreApi } from "../../api/core";
import { coreErrorText } from "../../api/errors";
import { queryKeys } from "../../api/queryKeys";
import { Button, Card, mergeClasses } from "../../ui";
import { pinInputError } from "../people";
import { DEFAULT_LOCALE, DEFAULT_ZONE } from "./homeRules";
import { useHealth } from "./useHealth";

function browserZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || DEFAULT_ZONE;
  } catch {
    return DEFAULT_ZONE;
  }
}

const inputClass =
  "min-h-14 w-full rounded-2xl border border-slate-300 bg-white px-4 text-lg text-slate-950 focus-visible:outline-2 focus-visible:outline-sky-600";

function Field({
  label,
  testId,
  value,
  onChange,
  pin = false,
}: {
  label: string;
  testId: string;
  value: string;
  onChange: (value: string) => void;
  pin?: boolean;
}) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1.5">
      <label htmlFor={id} className="text-base font-semibold text-slate-700">
        {label}
      </label>
      <input
        id={id}
        data-testid={testId}
        className={inputClass}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        {...(pin
          ? { type: "password", inputMode: "numeric" as const, autoComplete: "new-password" }
          : { type: "text" })}
      />
    </div>
  );
}

export function SetupForm() {
  const queryClient = useQueryClient();
  const { text, online } = useHealth();
  const [familyName, setFamilyName] = useState("Familie");
  const [parentName, setParentName] = useState("Mama");
  const [pin, setPin] = useState("");
  const save = useMutation({
    mutationFn: () =>
      coreApi.createFamilySetup({
        familyName,
        parentDisplayName: parentName,
        parentPin: pin,
        timezone: browserZone(),
        locale: (typeof navigator !== "undefined" && navigator.language) || DEFAULT_LOCALE,
      }),
    onSuccess: async () => {
      await queryClient.invalidateQueries({ queryKey: queryKeys.setup() });
      await queryClient.invalidateQueries({ queryKey: queryKeys.dashboard() });
    },
  });
  const Icon = online ? Wifi : WifiOff;

  return (
    <main data-testid="page-family-setup" className="mx-auto flex w-full max-w-xl flex-col gap-5 p-8">
      <h1 className="m-0 text-4xl font-black">Pellora einrichten</h1>
      <Card className="flex items-center gap-3 py-3">
        <Icon aria-hidden="true" className={mergeClasses("size-5", online ? "text-emerald-600" : "text-amber-600")} />
        <span className="font-semibold text-slate-700">{text}</span>
      </Card>
      <Card>
        <form
          className="flex flex-col gap-4"
          onSubmit={(e) => {
            e.preventDefault();
            if (isPin(pin) && !save.isPending) save.mutate();
          }}
        >
          <Field label="Familienname" testId="setup-family-name-input" value={familyName} onChange={setFamilyName} />
          <Field label="Elternprofil" testId="setup-parent-name-input" value={parentName} onChange={setParentName} />
          <Field label="Eltern-PIN" testId="setup-parent-pin-input" value={pin} onChange={setPin} pin />
          {pinInputError(pin) && (
            <p role="alert" data-testid="setup-pin-error" className="m-0 text-base font-semibold text-red-700">
              {pinInputError(pin)}
            </p>
          )}
          <Button type="submit" data-testid="setup-save-button" disabled={save.isPending || !isPin(pin)}>
            Family speichern
          </Button>
          {save.isError && (
            <p role="alert" className="m-0 text-base font-semibold text-red-700">
              {coreErrorText(save.error, "Die Familie konnte nicht gespeichert werden.")}
            </p>
          )}
        </form>
      </Card>
    </main>
  );
}
