// The power card of the system page: restart the core's process, or end the whole application
// after the parent's PIN (each only with its own right).
import { useMutation } from "@tanstack/react-query";
import { Power } from "lucide-react";

import { coreApi } from "../../api/core";
import { Button, Card, CardHeader } from "../../ui";
import { describeRuntimeError } from "./format";
import { PinDialog } from "./parts";
import { usePinStep } from "./usePinStep";
import type { SystemRights } from "./useSystemRights";

export function PowerCard({ token, rights }: { token: string; rights: SystemRights }) {
  const restart = useMutation({ mutationFn: () => coreApi.restartSystem(token) });
  const shutdownStep = usePinStep({ call: (_: true, pin: string) => coreApi.shutdownSystem(pin, token) });
  const shutdown = shutdownStep.mutation;
  return (
    <Card data-testid="runtime-power-card">
      <CardHeader title={rights.mayShutDown ? "Anwendung beenden/neustarten" : "Neustart"} />
      <p className="text-slate-700">
        {rights.mayShutDown
          ? "Starte den Server-Prozess neu oder beende mit passendem Recht den Supervisor und alle Kiosk-Prozesse."
          : "Starte den Server-Prozess neu."}
      </p>
      <div className="mt-4 flex flex-wrap gap-3">
        {rights.mayRestart ? (
          <PowerButton
            testId="system-restart-button"
            call={restart}
            label="Programm neustarten"
            startedLabel="Neustart eingeleitet …"
            onPress={() => restart.mutate()}
          />
        ) : null}
        {rights.mayShutDown ? (
          <PowerButton
            testId="runtime-shutdown-button"
            call={shutdown}
            label="Anwendung beenden"
            startedLabel="Beenden eingeleitet …"
            onPress={() => shutdownStep.open(true)}
          />
        ) : null}
      </div>
      {restart.isError ? <RuntimeError error={restart.error} testId="system-restart-error" /> : null}
      {shutdown.isError ? <RuntimeError error={shutdown.error} testId="runtime-shutdown-error" /> : null}
      {shutdownStep.subject ? (
        <PinDialog
          title="Anwendung beenden?"
          text="Der Supervisor beendet Core, UI, Agent und Vision. Gib deine Eltern-PIN ein, um fortzufahren."
          confirmLabel="Endgültig beenden"
          pin={shutdownStep.pin}
          onPinChange={shutdownStep.setPin}
          onCancel={shutdownStep.close}
          onConfirm={shutdownStep.confirm}
          pending={shutdown.isPending}
          error={shutdown.isError ? describeRuntimeError(shutdown.error).text : null}
          testIds={{ input: "runtime-shutdown-pin-input", confirm: "runtime-shutdown-confirm-button" }}
        />
      ) : null}
    </Card>
  );
}

/** A refused restart or shutdown: the German line, and the core's code on a details line below. */
function RuntimeError({ error, testId }: { error: unknown; testId: string }) {
  const { text, code } = describeRuntimeError(error);
  return (
    <div role="alert" className="mt-3">
      <p className="m-0 font-semibold text-red-700" data-testid={testId}>
        {text}
      </p>
      {code ? (
        <p className="m-0 text-sm text-slate-500" data-testid={`${testId}-code`}>
          Details: {code}
        </p>
      ) : null}
    </div>
  );
}

/** A restart or shutdown button: it stays off while its call runs and once the call went through. */
function PowerButton({
  testId,
  call,
  label,
  startedLabel,
  onPress,
}: {
  testId: string;
  call: { isPending: boolean; isSuccess: boolean };
  label: string;
  startedLabel: string;
  onPress: () => void;
}) {
  return (
    <Button
      variant="secondary"
      type="button"
      data-testid={testId}
      disabled={call.isPending || call.isSuccess}
      onClick={onPress}
    >
      <Power aria-hidden="true" className="size-5" />
      {call.isSuccess ? startedLabel : label}
    </Button>
  );
}
