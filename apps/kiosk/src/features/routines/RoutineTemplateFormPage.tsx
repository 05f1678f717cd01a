// "/parents/routines/new" and "/parents/routines/:routineId/edit": one form to create, edit or
// duplicate a routine template with its people, recurrence, time of visibility and steps.
import type { RoutineTemplate } from "@pellora/contracts";
import { useParams } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import {
  CheckField,
  DescriptionField,
  LabelledInput,
  PeopleField,
  useFormSave,
  withParentToken,
} from "../admin/AdminForm";
import { AdminFormPage, useRecordForm } from "../admin/AdminPages";
import { useUsers } from "../people/usersQuery";
import { RecurrenceField, StepsField, TimeField } from "./RoutineFormFields";
import {
  checkRoutineForm,
  formFromTemplate,
  NEW_ROUTINE_FORM,
  readRoutineCopy,
  routineBody,
  type RoutineFormState,
} from "./routineRules";

export const RoutineTemplateFormPage = withParentToken(RoutineForm);

function RoutineForm({ token }: { token: string }) {
  const { routineId } = useParams();
  const users = useUsers(token);
  const editing = routineId !== undefined;
  const {
    form,
    set,
    record: template,
  } = useRecordForm<RoutineFormState, RoutineTemplate>({
    editing,
    blank: NEW_ROUTINE_FORM,
    fromCopy: readRoutineCopy,
    queryKey: queryKeys.routineTemplate(routineId),
    fetch: () => coreApi.getRoutineTemplate(routineId ?? "", token),
    fromRecord: formFromTemplate,
  });

  const save = useFormSave({
    check: () => checkRoutineForm(form),
    save: () => {
      const body = { ...routineBody(form), steps: routineBody(form).steps.map((s) => ({ ...s })) };
      return editing
        ? coreApi.updateRoutineTemplate(routineId, body, token)
        : coreApi.createRoutineTemplate(body, token);
    },
    keys: (saved) => [queryKeys.routineTemplates(), queryKeys.routineTemplate(saved.id), queryKeys.dashboard()],
    leaveTo: "/parents/routines",
    fallback: "Routine ungültig",
  });

  const userList = users.data ?? [];

  return (
    <AdminFormPage
      name="routine"
      listPath="/parents/routines"
      title={editing ? "Routine bearbeiten" : "Neue Routine"}
      save={save}
      edited={editing ? template : null}
      loadFailedText="Routine konnte nicht geladen werden."
      noPeople={userList.length === 0}
    >
      <div className="flex items-center justify-between gap-3">
        <h2 className="text-xl font-bold">Vorlage</h2>
        <CheckField label="Aktiv" checked={form.active} onChange={(active) => set({ active })} />
      </div>
      <div className="grid grid-cols-1 items-end gap-4 md:grid-cols-[1fr_auto]">
        <LabelledInput
          label="Name"
          data-testid="routine-title-input"
          aria-label="Routine Titel"
          value={form.title}
          onValue={(title) => set({ title })}
        />
        <CheckField
          label="Bestätigung nötig"
          checked={form.verificationRequired}
          onChange={(verificationRequired) => set({ verificationRequired })}
        />
      </div>
      <DescriptionField value={form.description} onChange={(description) => set({ description })} />
      <PeopleField users={userList} chosen={form.assigneeIds} onChange={(assigneeIds) => set({ assigneeIds })} />
      <RecurrenceField form={form} set={set} />
      <TimeField form={form} set={set} />
      <StepsField form={form} set={set} />
    </AdminFormPage>
  );
}
