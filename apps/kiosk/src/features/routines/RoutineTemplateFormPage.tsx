// "/parents/routines/new" and "/parents/routines/:routineId/edit": one form to create, edit or
// duplicate a routine template with its people, recurrence, time of visibility and steps.
import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { CheckField, DescriptionField, LabelledInput, PeopleField } from "../admin";
import { AdminFormPage, useAdminFormPage } from "../admin";
import { WithParentSession } from "../parents";
import { RecurrenceField, StepsField, TimeField } from "./RoutineFormFields";
import { checkRoutineForm, formFromTemplate, NEW_ROUTINE_FORM, readRoutineCopy, routineBody } from "./routineRules";

export function RoutineTemplateFormPage() {
  return <WithParentSession>{(token) => <RoutineForm token={token} />}</WithParentSession>;
}

function RoutineForm({ token }: { token: string }) {
  const page = useAdminFormPage({
    token,
    param: "routineId",
    blank: NEW_ROUTINE_FORM,
    fromCopy: readRoutineCopy,
    recordKey: queryKeys.routineTemplate,
    fetch: (id) => coreApi.getRoutineTemplate(id, token),
    fromRecord: formFromTemplate,
    listKey: queryKeys.routineTemplates(),
    check: checkRoutineForm,
    body: (form) => ({ ...routineBody(form), steps: routineBody(form).steps.map((s) => ({ ...s })) }),
    create: (body) => coreApi.createRoutineTemplate(body, token),
    update: (id, body) => coreApi.updateRoutineTemplate(id, body, token),
    leaveTo: "/parents/routines",
    fallback: "Routine ungültig",
  });
  const { form, set } = page;

  return (
    <AdminFormPage
      name="routine"
      listPath="/parents/routines"
      title={page.editing ? "Routine bearbeiten" : "Neue Routine"}
      page={page}
      loadFailedText="Routine konnte nicht geladen werden."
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
      <PeopleField users={page.users} chosen={form.assigneeIds} onChange={(assigneeIds) => set({ assigneeIds })} />
      <RecurrenceField form={form} set={set} />
      <TimeField form={form} set={set} />
      <StepsField form={form} set={set} />
    </AdminFormPage>
  );
}
