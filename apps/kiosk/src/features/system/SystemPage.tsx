// "/parent/settings/system": the state of the installation for a parent: the core's health and
// sync diagnostics, live events, restart and shutdown, the services of the runtime descriptor and
// the Windows prerequisite (both only inside the kiosk shell), the update and the backups.
import { isInsideShell } from "../../lib/shellBridge";
import { BackLink, PageTitle } from "../../ui";
import { WithParentSession } from "../parents";
import { BackupCard } from "./BackupCard";
import { DiagnosticsCard, LiveEventsCard } from "./DiagnosticsCards";
import { PowerCard } from "./PowerCard";
import { RuntimeCard, WindowsRuntimeCard } from "./ShellCards";
import { UpdateCard } from "./UpdateCard";
import { useSystemRights } from "./useSystemRights";

export function SystemPage() {
  return <WithParentSession>{(token) => <SystemBody token={token} />}</WithParentSession>;
}

function SystemBody({ token }: { token: string }) {
  const rights = useSystemRights(token);
  const insideShell = isInsideShell();
  return (
    <main className="mx-auto flex max-w-6xl flex-col gap-6 p-6 text-slate-950" data-testid="system-page">
      <BackLink to="/parents" />
      <PageTitle title="System" />
      <div className="grid grid-cols-1 gap-6 lg:grid-cols-2">
        <DiagnosticsCard token={token} rights={rights} />
        <LiveEventsCard token={token} rights={rights} />
      </div>
      <div className="grid grid-cols-1 items-start gap-6 lg:grid-cols-2">
        {rights.mayRestart || rights.mayShutDown ? <PowerCard token={token} rights={rights} /> : null}
        <RuntimeCard insideShell={insideShell} />
        <WindowsRuntimeCard insideShell={insideShell} />
        <UpdateCard token={token} mayUpdate={rights.mayUpdate} />
        {rights.mayBackUp ? <BackupCard token={token} /> : null}
      </div>
    </main>
  );
}
