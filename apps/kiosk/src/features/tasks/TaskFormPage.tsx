// "/parents/tasks/new" and "/parents/tasks/:taskId/edit": one form to create a task, to give an
// earlier one again ("Noch mal", through the router's state) or to edit one.
import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { Button } from "../../ui";
import { CheckField, DescriptionField, LabelledInput, PeopleField } from "../admin";
import { AdminFormPage, useAdminFormPage } from "../admin";
import { WithParentSession } from "../parents";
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

export function TaskFormPage() {
  return <WithParentSession>{(token) => <TaskForm token={token} />}</WithParentSession>;
}

/** The task's two times on the family's clock: its label and test id by field. */
const TIME_INPUTS = {
  dueAt: { label: "Erledigen bis", testId: "task-due-at-input" },
  startsAt: { label: "Sichtbar ab (optional)", testId: "task-starts-at-input" },
} as const;

function TaskTimeInput({
  field,
  form,
  set,
}: {
  field: keyof typeof TIME_INPUTS;
  form: TaskFormState;
  set: (patch: Partial<TaskFormState>) => void;
}) {
  const { label, testId } = TIME_INPUTS[field];
  return (
    <LabelledInput
      label={label}
      type="datetime-local"
      data-testid={testId}
      value={form[field]}
      onValue={(value) => set({ [field]: value })}
    />
  );
}

function TaskForm({ token }: { token: string }) {
  const page = useAdminFormPage({
    token,
    param: "taskId",
    blank: NEW_TASK_FORM,
    fromCopy: (state) => {
      const copy = readCopySource(state);
      return copy ? formFromCopy(copy) : null;
    },
    recordKey: queryKeys.task,
    fetch: (id) => coreApi.getTask(id),
    fromRecord: formFromTask,
    listKey: queryKeys.tasks(),
    check: checkTaskForm,
    body: (form) => ({ ...taskBody(form) }),
    create: (body) => coreApi.createTask(body, token),
    update: (id, body) => coreApi.updateTask(id, body, token),
    leaveTo: "/parents/tasks",
    fallback: "Aufgabe ungültig",
  });
  const { form, set } = page;

  return (
    <AdminFormPage
      name="task"
      listPath="/parents/tasks"
      title={page.editing ? "Aufgabe bearbeiten" : "Neue Aufgabe"}
      page={page}
      loadFailedText="Aufgabe konnte nicht geladen werden."
    >
      <LabelledInput
        label="Titel"
        data-testid="task-title-input"
        aria-label="Aufgabe Titel"
        value={form.title}
        onValue={(title) => set({ title })}
      />
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
        <div className="flex flex-col gap-1">
          <TaskTimeInput field="dueAt" form={form} set={set} />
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
        <TaskTimeInput field="startsAt" form={form} set={set} />
      </div>
      <DescriptionField value={form.description} onChange={(description) => set({ description })} />
      <PeopleField users={page.users} chosen={form.assigneeIds} onChange={(assigneeIds) => set({ assigneeIds })} />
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
    </AdminFormPage>
  );
}
