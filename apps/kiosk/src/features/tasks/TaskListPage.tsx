// "/parents/tasks": the recent and current one-off tasks, filtered by person and searched by
// text, with "Noch mal", edit and delete on each row.
import type { Task, User } from "@pellora/contracts";
import { useQuery } from "@tanstack/react-query";
import { Copy, SquarePen, Trash2 } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { Card, fieldClass, labelClass } from "../../ui";
import { Chip, IconButton, nameOf, PersonFilter } from "../admin";
import { AdminListPage, ListLoadLines, useRemoval } from "../admin";
import { WithParentSession } from "../parents";
import { useUsers } from "../people";
import { arrangeTaskList, TASK_STATUS_LABEL, taskTimeFormat } from "./taskAdminRules";

export function TaskListPage() {
  return <WithParentSession>{(token) => <TaskList token={token} />}</WithParentSession>;
}

function TaskList({ token }: { token: string }) {
  const navigate = useNavigate();
  const users = useUsers(token);
  const tasks = useQuery({ queryKey: queryKeys.adminTasks(), queryFn: () => coreApi.listTasks() });
  const [personId, setPersonId] = useState("");
  const [search, setSearch] = useState("");
  const [now] = useState(() => Date.now());

  const remove = useRemoval((id) => coreApi.deleteTask(id, token), [queryKeys.tasks(), queryKeys.dashboard()]);

  const { active, past } = arrangeTaskList(tasks.data ?? [], { personId, search }, new Date(now));
  const searching = search.trim() !== "";
  const userList = users.data ?? [];

  const section = (title: string, list: Task[], empty: string, testId: string) => (
    <section className="flex flex-col gap-3" data-testid={testId}>
      <h2 className="text-xl font-bold text-slate-800">{title}</h2>
      {tasks.isSuccess && list.length === 0 ? (
        <p className="text-slate-500">{searching ? "Keine passenden Aufgaben." : empty}</p>
      ) : null}
      {list.map((task) => (
        <TaskRow
          key={task.id}
          task={task}
          now={now}
          users={userList}
          onCopy={() => void navigate("/parents/tasks/new", { state: { copyTask: task } })}
          onEdit={() => void navigate(`/parents/tasks/${encodeURIComponent(task.id)}/edit`)}
          onDelete={() => remove.mutate(task.id)}
        />
      ))}
    </section>
  );

  return (
    <AdminListPage
      testId="task-list-page"
      overline="Einmalaufgaben"
      title="Aufgaben"
      newTo="/parents/tasks/new"
      newTestId="tasks-new-button"
      newLabel="Neue Aufgabe"
    >
      <Card className="grid grid-cols-1 gap-4 md:grid-cols-2">
        <PersonFilter users={userList} value={personId} onChange={setPersonId} />
        <label className={labelClass}>
          Aufgaben suchen
          <input
            className={fieldClass}
            type="search"
            data-testid="task-search-input"
            placeholder="Titel oder Beschreibung"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </label>
      </Card>
      <ListLoadLines query={tasks} loading="Aufgaben werden geladen." />
      {section("Aktive Aufgaben", active, "Keine aktiven Aufgaben.", "tasks-active-section")}
      {section("Aufgaben in der Vergangenheit", past, "Keine vergangenen Aufgaben.", "tasks-past-section")}
    </AdminListPage>
  );
}

function TaskRow({
  task,
  users,
  onCopy,
  onEdit,
  onDelete,
  now,
}: {
  now: number;
  task: Task;
  users: readonly User[];
  onCopy: () => void;
  onEdit: () => void;
  onDelete: () => void;
}) {
  return (
    <div
      data-testid={`task-row-${task.id}`}
      className="flex flex-wrap items-center justify-between gap-3 rounded-3xl border border-slate-200 bg-white p-4 shadow-sm"
    >
      <div className="flex min-w-0 flex-1 flex-col gap-2">
        <div className="flex flex-wrap items-center gap-2">
          <p className="text-lg font-bold">{task.titleSnapshot}</p>
          <Chip tone={task.status === "OPEN" ? "sky" : "slate"}>{TASK_STATUS_LABEL[task.status] ?? "Gelöscht"}</Chip>
          {task.assigneeId ? <Chip tone="green">{`Übernommen: ${nameOf(users, task.assigneeId)}`}</Chip> : null}
        </div>
        <div className="flex flex-wrap gap-2">
          {task.dueAt ? <Chip>{`Bis ${taskTimeFormat.format(new Date(task.dueAt))}`}</Chip> : null}
          {task.startsAt && Date.parse(task.startsAt) >= now ? (
            <Chip>{`Sichtbar ab ${taskTimeFormat.format(new Date(task.startsAt))}`}</Chip>
          ) : null}
          {task.assigneeIds.map((id) => (
            <Chip key={id}>{nameOf(users, id)}</Chip>
          ))}
          {task.verificationRequired ? <Chip tone="amber">Bestätigung</Chip> : null}
        </div>
      </div>
      <div className="flex gap-2">
        <button
          type="button"
          aria-label="Aufgabe nochmal zuweisen"
          onClick={onCopy}
          className="inline-flex min-h-12 items-center gap-2 rounded-xl border border-slate-200 bg-white px-4 font-semibold text-slate-800 active:bg-slate-100"
        >
          <Copy aria-hidden className="size-5" />
          Noch mal
        </button>
        <IconButton label="Aufgabe bearbeiten" onPress={onEdit}>
          <SquarePen aria-hidden className="size-5" />
        </IconButton>
        <IconButton label="Aufgabe löschen" onPress={onDelete} danger>
          <Trash2 aria-hidden className="size-5" />
        </IconButton>
      </div>
    </div>
  );
}
