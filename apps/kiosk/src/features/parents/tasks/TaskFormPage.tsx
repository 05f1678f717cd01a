// "/parents/tasks/new" and "/parents/tasks/:taskId/edit": one form to create a task, to give an
// earlier one again ("Noch mal", through the router's state) or to edit one.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Save, X } from "lucide-react";
import { useState } from "react";
import { Link, useLocation, useNavigate, useParams } from "react-router";

import { coreApi } from "../../../app/runtimeConfig";
import { Button, Card } from "../../../ui";
import { useKioskSessionStore } from "../../auth/kioskSession";
import { TaskStarsInput } from "../../tasks/TaskStarsInput";
import {
  AssigneeToggles,
  BackLink,
  ErrorLine,
  fieldClass,
  labelClass,
  messageOf,
  PageHead,
  toggleInList,
  useAdoptRecord,
  useUsers,
} from "../admin/AdminKit";
import { RedirectToParentLogin } from "../RedirectToParentLogin";
import {
  checkTaskForm,
  endOfTodayText,
  formFromCopy,
  formFromTask,
  NEW_TASK_FORM,
  readCopySource,
  taskBody,
  type TaskFormState,
} from "./taskAdminRules";

export function TaskFormPage() {
  const token = useKioskSessionStore((s) => s.sessionToken);
  if (!token) return <RedirectToParentLogin />;
  return <TaskForm token={token} />;
}

const cancelClass =
  "inline-flex min-h-14 items-center gap-2 rounded-2xl bg-slate-100 px-5 font-semibold text-slate-950 hover:bg-slate-200";

function TaskForm({ token }: { token: string }) {
  const { taskId } = useParams();
  const location = useLocation();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const users = useUsers(token);
  const editing = taskId !== undefined;

  const [form, setForm] = useState<TaskFormState>(() => {
    const copy = editing ? null : readCopySource(location.state);
    return copy ? formFromCopy(copy) : NEW_TASK_FORM;
  });
  const [error, setError] = useState<string | null>(null);
  const set = (patch: Partial<TaskFormState>) => setForm((f) => ({ ...f, ...patch }));

  const task = useQuery({
    queryKey: ["task", taskId],
    queryFn: () => coreApi.getTask(taskId ?? ""),
    enabled: editing,
  });
  useAdoptRecord(task.data, (record) => setForm(formFromTask(record)));

  const save = useMutation({
    mutationFn: () => {
      const body = { ...taskBody(form) };
      return editing ? coreApi.updateTask(taskId, body, token) : coreApi.createTask(body, { sessionToken: token });
    },
    onSuccess: async (saved) => {
      setError(null);
      await queryClient.invalidateQueries({ queryKey: ["tasks"] });
      await queryClient.invalidateQueries({ queryKey: ["task", saved.id] });
      await queryClient.invalidateQueries({ queryKey: ["dashboard"] });
      void navigate("/parents/tasks");
    },
    onError: (e) => setError(messageOf(e, "Aufgabe ungültig")),
  });

  const submit = () => {
    const failed = checkTaskForm(form);
    if (failed) {
      setError(failed);
      return;
    }
    save.mutate();
  };

  const userList = users.data ?? [];
  const saveDisabled = userList.length === 0 || save.isPending || (editing && task.isPending);

  return (
    <main className="mx-auto flex max-w-4xl flex-col gap-6 p-6 text-slate-950" data-testid="task-form-page">
      <PageHead back={<BackLink to="/parents/tasks" />} title={editing ? "Aufgabe bearbeiten" : "Neue Aufgabe"} />
      <Card className="flex flex-col gap-5">
        <label className={labelClass}>
          Titel
          <input
            className={fieldClass}
            data-testid="task-title-input"
            aria-label="Aufgabe Titel"
            value={form.title}
            onChange={(e) => set({ title: e.target.value })}
          />
        </label>
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
          <div className="flex flex-col gap-1">
            <label className={labelClass}>
              Erledigen bis
              <input
                type="datetime-local"
                className={fieldClass}
                data-testid="task-due-at-input"
                value={form.dueAt}
                onChange={(e) => set({ dueAt: e.target.value })}
              />
            </label>
            <Button
              type="button"
              variant="secondary"
              className="self-start"
              data-testid="task-due-today-button"
              onClick={() => set({ dueAt: endOfTodayText() })}
            >
              Bis heute
            </Button>
          </div>
          <label className={labelClass}>
            Sichtbar ab (optional)
            <input
              type="datetime-local"
              className={fieldClass}
              data-testid="task-starts-at-input"
              value={form.startsAt}
              onChange={(e) => set({ startsAt: e.target.value })}
            />
          </label>
        </div>
        <label className={labelClass}>
          Beschreibung
          <textarea
            className={`${fieldClass} min-h-24 py-2`}
            value={form.description}
            onChange={(e) => set({ description: e.target.value })}
          />
        </label>
        <div className="flex flex-col gap-2">
          <p className="font-semibold">Personen</p>
          <AssigneeToggles
            users={userList}
            chosen={form.assigneeIds}
            onToggle={(id) => set({ assigneeIds: toggleInList(form.assigneeIds, id) })}
          />
        </div>
        <label className="flex min-h-12 items-center gap-3 font-semibold">
          <input
            type="checkbox"
            className="size-6"
            checked={form.verificationRequired}
            onChange={(e) =>
              set(e.target.checked ? { verificationRequired: true } : { verificationRequired: false, stars: 0 })
            }
          />
          Bestätigung nötig
        </label>
        <div className={`flex flex-col gap-2 ${form.verificationRequired ? "" : "opacity-50"}`}>
          <p className="font-semibold">Sterne</p>
          <p className="text-sm text-slate-500">
            Maximal drei Sterne. Jeder Klick erhöht um einen Stern, nach drei beginnt es wieder bei null.
          </p>
          <p className="font-semibold" data-testid="task-stars-count">{`${form.stars} / 3`}</p>
          <TaskStarsInput
            variant="cycle"
            value={form.stars}
            disabled={!form.verificationRequired}
            onChange={(stars) => set({ stars })}
            className="max-w-sm"
          />
        </div>
        <ErrorLine message={error} testId="task-form-error" />
        {editing && task.isError ? (
          <p role="alert" className="font-semibold text-red-600">
            Aufgabe konnte nicht geladen werden.
          </p>
        ) : null}
      </Card>
      <div className="flex justify-end gap-3">
        <Link to="/parents/tasks" className={cancelClass}>
          <X aria-hidden className="size-5" />
          Abbrechen
        </Link>
        <Button type="button" data-testid="task-save-button" disabled={saveDisabled} onClick={submit}>
          <Save aria-hidden className="size-5" />
          Speichern
        </Button>
      </div>
    </main>
  );
}
