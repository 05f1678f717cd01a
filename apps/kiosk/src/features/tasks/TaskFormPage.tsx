// "/parents/tasks/new" and "/parents/tasks/:taskId/edit": one form to create a task, to give an
// earlier one again ("Noch mal", through the router's state) or to edit one.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { useLocation, useParams } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { BackLink, Button, Card, ErrorLine, fieldClass, labelClass, PageHead } from "../../ui";
import {
  CheckField,
  DescriptionField,
  FormButtons,
  PeopleField,
  useFormSave,
  withParentToken,
} from "../admin/AdminForm";
import { useAdoptRecord } from "../admin/AdminKit";
import { useUsers } from "../people/usersQuery";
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
import { TaskStarsInput } from "./TaskStarsInput";

export const TaskFormPage = withParentToken(TaskForm);

function TaskForm({ token }: { token: string }) {
  const { taskId } = useParams();
  const location = useLocation();
  const users = useUsers(token);
  const editing = taskId !== undefined;

  const [form, setForm] = useState<TaskFormState>(() => {
    const copy = editing ? null : readCopySource(location.state);
    return copy ? formFromCopy(copy) : NEW_TASK_FORM;
  });
  const set = (patch: Partial<TaskFormState>) => setForm((f) => ({ ...f, ...patch }));

  const task = useQuery({
    queryKey: queryKeys.task(taskId),
    queryFn: () => coreApi.getTask(taskId ?? ""),
    enabled: editing,
  });
  useAdoptRecord(task.data, (record) => setForm(formFromTask(record)));

  const save = useFormSave({
    check: () => checkTaskForm(form),
    save: () => {
      const body = { ...taskBody(form) };
      return editing ? coreApi.updateTask(taskId, body, token) : coreApi.createTask(body, token);
    },
    keys: (saved) => [queryKeys.tasks(), queryKeys.task(saved.id), queryKeys.dashboard()],
    leaveTo: "/parents/tasks",
    fallback: "Aufgabe ungültig",
  });

  const userList = users.data ?? [];
  const saveDisabled = userList.length === 0 || save.isPending || (editing && task.isPending);

  return (
    <main className="mx-auto flex max-w-4xl flex-col gap-6 p-6 text-slate-950" data-testid="task-form-page">
      <PageHead
        back={<BackLink to="/parents/tasks" testId="parent-back-button" />}
        title={editing ? "Aufgabe bearbeiten" : "Neue Aufgabe"}
      />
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
        <DescriptionField value={form.description} onChange={(description) => set({ description })} />
        <PeopleField users={userList} chosen={form.assigneeIds} onChange={(assigneeIds) => set({ assigneeIds })} />
        <CheckField
          label="Bestätigung nötig"
          checked={form.verificationRequired}
          onChange={(on) => set(on ? { verificationRequired: true } : { verificationRequired: false, stars: 0 })}
        />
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
        <ErrorLine message={save.error} testId="task-form-error" />
        {editing && task.isError ? (
          <p role="alert" className="font-semibold text-red-600">
            Aufgabe konnte nicht geladen werden.
          </p>
        ) : null}
      </Card>
      <FormButtons
        cancelTo="/parents/tasks"
        saveTestId="task-save-button"
        saveDisabled={saveDisabled}
        onSave={save.submit}
      />
    </main>
  );
}
