// "/parents/tasks": the recent and current one-off tasks, filtered by person and searched by
// text, with "Noch mal", edit and delete on each row.
import type { Task, User } from "@pellora/contracts";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Copy, SquarePen, Trash2 } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { BackLink, Card, fieldClass, labelClass, LoadError, PageHead } from "../../ui";
import { NewLink, withParentToken } from "../admin/AdminForm";
import { Chip, IconButton, nameOf, PersonFilter } from "../admin/AdminKit";
import { useUsers } from "../people/usersQuery";
import { arrangeTaskList, TASK_STATUS_LABEL, taskTimeFormat } from "./taskAdminRules";

export const TaskListPage = withParentToken(TaskList);

function TaskList({ token }: { token: string }) {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const users = useUsers(token);
  const tasks = useQuery({ queryKey: queryKeys.adminTasks(), queryFn: () => coreApi.listTasks() });
  const [personId, setPersonId] = useState("");
  const [search, setSearch] = useState("");
  const [now] = useState(() => Date.now());

  const remove = useMutation({
    mutationFn: (id: string) => coreApi.deleteTask(id, token),
    onSuccess: async () => {
      await queryClient.invalidateQueries({ queryKey: queryKeys.tasks() });
      await queryClient.invalidateQueries({ queryKey: queryKeys.dashboard() });
    },
  });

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
    <main className="mx-auto flex max-w-5xl flex-col gap-6 p-6 text-slate-950" data-testid="task-list-page">
      <PageHead
        back={<BackLink to="/parents" testId="parent-back-button" />}
        overline="Einmalaufgaben"
        title="Aufgaben"
        action={
          <NewLink to="/parents/tasks/new" testId="tasks-new-button">
            Neue Aufgabe
          </NewLink>
        }
      />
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
      {tasks.isError ? <LoadError error={tasks.error} onRetry={() => void tasks.refetch()} /> : null}
      {tasks.isPending ? <p className="text-slate-500">Aufgaben werden geladen.</p> : null}
      {section("Aktive Aufgaben", active, "Keine aktiven Aufgaben.", "tasks-active-section")}
      {section("Aufgaben in der Vergangenheit", past, "Keine vergangenen Aufgaben.", "tasks-past-section")}
    </main>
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
