// The backup card of the system page: the core's backups, a new one, and a restore that starts
// at once with the row's path.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Database, Loader2, RotateCcw } from "lucide-react";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { ActionButton, Button, Card, CardHeader } from "../../ui";
import { formatFullDateTime } from "./format";

interface Backup {
  fileName: string;
  filePath: string;
  createdAt: string;
}

function asBackups(list: unknown[]): Backup[] {
  return list.filter(
    (b): b is Backup =>
      typeof b === "object" &&
      b !== null &&
      typeof (b as Backup).fileName === "string" &&
      typeof (b as Backup).filePath === "string",
  );
}

export function BackupCard({ token }: { token: string }) {
  const queryClient = useQueryClient();
  const backups = useQuery({
    queryKey: queryKeys.backups(),
    queryFn: async () => asBackups(await coreApi.listBackups(token)),
  });
  const create = useMutation({
    mutationFn: () => coreApi.createBackup(token),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: queryKeys.backups() }),
  });
  // A restore replaces the family's data: every query of the cache is read anew afterwards.
  const restore = useMutation({
    mutationFn: (backup: Backup) => coreApi.restoreBackup(backup.filePath, token),
    onSuccess: () => queryClient.invalidateQueries(),
  });
  const list = backups.data ?? [];
  const restoringPath = restore.isPending ? restore.variables.filePath : null;

  return (
    <Card data-testid="system-backup-card">
      <CardHeader title="Backup">
        <ActionButton action={create} icon={Database} testId="system-create-backup-button" spinner>
          Backup erstellen
        </ActionButton>
      </CardHeader>
      {create.isPending ? (
        <p
          role="status"
          className="mb-3 flex items-center gap-3 rounded-2xl bg-slate-100 px-4 py-3 font-semibold"
          data-testid="system-backup-progress"
        >
          <Loader2 aria-hidden="true" className="size-5 animate-spin" />
          Backup wird erstellt …
        </p>
      ) : null}
      {restore.isSuccess ? (
        <p role="status" className="mb-3 font-semibold text-emerald-700" data-testid="system-backup-restored">
          {`${restore.data && typeof restore.data.fileName === "string" ? restore.data.fileName : "Backup"} wurde wiederhergestellt.`}
        </p>
      ) : null}
      {backups.isSuccess && list.length === 0 ? <p className="text-slate-500">Keine Backups vorhanden.</p> : null}
      <ul className="flex flex-col">
        {list.map((backup) => (
          <li
            key={backup.filePath}
            className="flex items-center justify-between gap-3 border-b border-slate-100 py-2 last:border-b-0"
            data-testid="system-backup-row"
          >
            <div className="min-w-0">
              <p className="font-bold break-all">{backup.fileName}</p>
              <p className="text-sm text-slate-600">{formatFullDateTime(backup.createdAt)}</p>
            </div>
            <Button
              variant="ghost"
              type="button"
              disabled={restore.isPending}
              aria-busy={restoringPath === backup.filePath}
              onClick={() => restore.mutate(backup)}
            >
              {restoringPath === backup.filePath ? (
                <Loader2 aria-hidden="true" className="size-5 animate-spin" />
              ) : (
                <RotateCcw aria-hidden="true" className="size-5" />
              )}
              Wiederherstellen
            </Button>
          </li>
        ))}
      </ul>
    </Card>
  );
}
