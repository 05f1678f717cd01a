// "/parents/routines": every routine template with its people, recurrence, time and steps;
// edit, duplicate and delete on each card.
import type { RoutineTemplate, User } from "@pellora/contracts";
import { useQuery } from "@tanstack/react-query";
import { Copy, SquarePen, Trash2 } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { Card } from "../../ui";
import { Chip, IconButton, nameOf, PersonFilter } from "../admin";
import { AdminListPage, ListLoadLines, useRemoval } from "../admin";
import { WithParentSession } from "../parents";
import { useUsers } from "../people";
import { recurrenceChip } from "./recurrence";
import { arrangeTemplates, timeChip } from "./routineRules";

export function RoutineTemplateListPage() {
  return <WithParentSession>{(token) => <RoutineList token={token} />}</WithParentSession>;
}

function RoutineList({ token }: { token: string }) {
  const navigate = useNavigate();
  const users = useUsers(token);
  const templates = useQuery({
    queryKey: queryKeys.routineTemplates(),
    queryFn: () => coreApi.listRoutineTemplates(token),
  });
  const [personId, setPersonId] = useState("");
  const remove = useRemoval(
    (id) => coreApi.deleteRoutineTemplate(id, token),
    [queryKeys.routineTemplates(), queryKeys.dashboard()],
  );
  const userList = users.data ?? [];
  const list = arrangeTemplates(templates.data ?? [], userList, personId);

  return (
    <AdminListPage
      testId="routine-list-page"
      overline="Vorlagen"
      title="Routinen"
      newTo="/parents/routines/new"
      newTestId="routines-new-button"
      newLabel="Neue Routine"
    >
      <Card>
        <PersonFilter users={userList} value={personId} onChange={setPersonId} />
      </Card>
      <ListLoadLines
        query={templates}
        loading="Routinen werden geladen."
        empty="Keine Routinen."
        isEmpty={list.length === 0}
      />
      <div className="flex flex-col gap-3">
        {list.map((t) => (
          <TemplateCard
            key={t.id}
            template={t}
            users={userList}
            onEdit={() => void navigate(`/parents/routines/${encodeURIComponent(t.id)}/edit`)}
            onCopy={() => void navigate("/parents/routines/new", { state: { routine: t } })}
            onDelete={() => remove.mutate(t.id)}
          />
        ))}
      </div>
    </AdminListPage>
  );
}

function TemplateCard({
  template: t,
  users,
  onEdit,
  onCopy,
  onDelete,
}: {
  template: RoutineTemplate;
  users: readonly User[];
  onEdit: () => void;
  onCopy: () => void;
  onDelete: () => void;
}) {
  const steps = [...t.steps].sort((a, b) => a.position - b.position);
  return (
    <div
      data-testid={`routine-template-row-${t.id}`}
      className="flex flex-col gap-3 rounded-3xl border border-slate-200 bg-white p-5 shadow-sm"
    >
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="flex min-w-0 flex-1 flex-wrap items-center gap-2">
          <p className="text-xl font-bold">{t.title}</p>
          {t.assigneeIds.map((id) => (
            <Chip key={id}>{nameOf(users, id)}</Chip>
          ))}
          <Chip tone={t.active ? "green" : "slate"}>{t.active ? "Aktiv" : "Inaktiv"}</Chip>
        </div>
        <div className="flex gap-2">
          <IconButton label="Routine bearbeiten" onPress={onEdit}>
            <SquarePen aria-hidden className="size-5" />
          </IconButton>
          <IconButton label="Routine duplizieren" onPress={onCopy}>
            <Copy aria-hidden className="size-5" />
          </IconButton>
          <IconButton label="Routine löschen" onPress={onDelete} danger>
            <Trash2 aria-hidden className="size-5" />
          </IconButton>
        </div>
      </div>
      <div className="flex flex-wrap gap-2">
        <Chip tone="sky">{recurrenceChip(t.recurrenceRule)}</Chip>
        <Chip>{timeChip(t)}</Chip>
        {t.verificationRequired ? <Chip tone="amber">Bestätigung</Chip> : null}
      </div>
      <p className="text-slate-600">{steps.map((s) => s.title).join(", ")}</p>
    </div>
  );
}
