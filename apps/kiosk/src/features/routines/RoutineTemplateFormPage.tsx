// "/parents/routines/new" and "/parents/routines/:routineId/edit": one form to create, edit or
// duplicate a routine template with its people, recurrence, time of visibility and steps.
import { useQuery } from "@tanstack/react-query";
import { ArrowDown, ArrowUp, Plus, Trash2 } from "lucide-react";
import { useState } from "react";
import { useLocation, useParams } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { inZone } from "../../lib/zonedTime";
import { BackLink, Button, Card, ErrorLine, fieldClass, labelClass, PageHead } from "../../ui";
import {
  CheckField,
  DescriptionField,
  FormButtons,
  PeopleField,
  useFormSave,
  withParentToken,
} from "../admin/AdminForm";
import { IconButton, ModeButton, toggleInList, useAdoptRecord } from "../admin/AdminKit";
import { useUsers } from "../people/usersQuery";
import {
  DAY_CODES,
  DAY_LABEL,
  describeRule,
  formatDay,
  nextDays,
  RECURRENCE_MODES,
  writeRecurrence,
} from "./recurrence";
import {
  checkRoutineForm,
  formFromTemplate,
  moveStep,
  NEW_ROUTINE_FORM,
  readRoutineCopy,
  routineBody,
  type RoutineFormState,
  type TimeMode,
} from "./routineRules";

const TIME_MODES: { mode: TimeMode; label: string }[] = [
  { mode: "always", label: "Immer" },
  { mode: "from", label: "Ab Uhrzeit" },
  { mode: "window", label: "Zeitfenster" },
];

export const RoutineTemplateFormPage = withParentToken(RoutineForm);

function RoutineForm({ token }: { token: string }) {
  const { routineId } = useParams();
  const location = useLocation();
  const users = useUsers(token);
  const editing = routineId !== undefined;

  const [form, setForm] = useState<RoutineFormState>(
    () => (editing ? null : readRoutineCopy(location.state)) ?? NEW_ROUTINE_FORM,
  );
  const set = (patch: Partial<RoutineFormState>) => setForm((f) => ({ ...f, ...patch }));

  const template = useQuery({
    queryKey: queryKeys.routineTemplate(routineId),
    queryFn: () => coreApi.getRoutineTemplate(routineId ?? "", token),
    enabled: editing,
  });
  useAdoptRecord(template.data, (record) => setForm(formFromTemplate(record)));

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
  const saveDisabled = userList.length === 0 || save.isPending || (editing && template.isPending);
  const setStep = (index: number, patch: Partial<RoutineFormState["steps"][number]>) =>
    set({ steps: form.steps.map((s, i) => (i === index ? { ...s, ...patch } : s)) });

  const rule = writeRecurrence(form.recurrenceMode, form.customDays, form.keptRule);
  const today = inZone(new Date());
  const upcoming =
    form.recurrenceMode === "custom" && form.customDays.length === 0
      ? []
      : nextDays(rule, { year: today.getFullYear(), month: today.getMonth() + 1, day: today.getDate() });

  return (
    <main className="mx-auto flex max-w-4xl flex-col gap-6 p-6 text-slate-950" data-testid="routine-form-page">
      <PageHead
        back={<BackLink to="/parents/routines" testId="parent-back-button" />}
        title={editing ? "Routine bearbeiten" : "Neue Routine"}
      />
      <Card className="flex flex-col gap-5">
        <div className="flex items-center justify-between gap-3">
          <h2 className="text-xl font-bold">Vorlage</h2>
          <CheckField label="Aktiv" checked={form.active} onChange={(active) => set({ active })} />
        </div>
        <div className="grid grid-cols-1 items-end gap-4 md:grid-cols-[1fr_auto]">
          <label className={labelClass}>
            Name
            <input
              className={fieldClass}
              data-testid="routine-title-input"
              aria-label="Routine Titel"
              value={form.title}
              onChange={(e) => set({ title: e.target.value })}
            />
          </label>
          <CheckField
            label="Bestätigung nötig"
            checked={form.verificationRequired}
            onChange={(verificationRequired) => set({ verificationRequired })}
          />
        </div>
        <DescriptionField value={form.description} onChange={(description) => set({ description })} />
        <PeopleField users={userList} chosen={form.assigneeIds} onChange={(assigneeIds) => set({ assigneeIds })} />
        <div className="flex flex-col gap-2">
          <p className="font-semibold">Wiederholung</p>
          <div className="flex flex-wrap gap-2">
            {RECURRENCE_MODES.map(({ mode, label }) => (
              <ModeButton
                key={mode}
                chosen={form.recurrenceMode === mode}
                testId={`routine-recurrence-${mode}`}
                onPress={() => set({ recurrenceMode: mode })}
              >
                {label}
              </ModeButton>
            ))}
          </div>
          {form.recurrenceMode === "keep" ? (
            <p className="text-slate-700" data-testid="routine-recurrence-kept">
              {`Gespeicherte Regel bleibt: ${describeRule(form.keptRule)}`}
            </p>
          ) : null}
          {form.recurrenceMode === "custom" ? (
            <div className="flex flex-wrap gap-2" role="group" aria-label="Wochentage">
              {DAY_CODES.map((code) => (
                <ModeButton
                  key={code}
                  chosen={form.customDays.includes(code)}
                  testId={`routine-day-${code}`}
                  onPress={() => set({ customDays: toggleInList(form.customDays, code) })}
                >
                  {DAY_LABEL[code]}
                </ModeButton>
              ))}
            </div>
          ) : null}
          <p className="text-sm text-slate-500" data-testid="routine-next-days">
            {upcoming.length > 0 ? `Nächste Tage: ${upcoming.map(formatDay).join(" · ")}` : "Keine weiteren Tage."}
          </p>
        </div>
        <div className="flex flex-col gap-2">
          <p className="font-semibold">Zeit</p>
          <div className="flex flex-wrap gap-2">
            {TIME_MODES.map(({ mode, label }) => (
              <ModeButton
                key={mode}
                chosen={form.timeMode === mode}
                testId={`routine-time-${mode}`}
                onPress={() => set({ timeMode: mode })}
              >
                {label}
              </ModeButton>
            ))}
          </div>
          {form.timeMode !== "always" ? (
            <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
              <label className={labelClass}>
                Anzeigen ab
                <input
                  type="time"
                  className={fieldClass}
                  value={form.visibleFromTime}
                  onChange={(e) => set({ visibleFromTime: e.target.value })}
                />
              </label>
              {form.timeMode === "window" ? (
                <label className={labelClass}>
                  Überfällig ab
                  <input
                    type="time"
                    className={fieldClass}
                    value={form.visibleUntilTime}
                    onChange={(e) => set({ visibleUntilTime: e.target.value })}
                  />
                </label>
              ) : null}
            </div>
          ) : null}
        </div>
        <div className="flex flex-col gap-3">
          <div className="flex items-center justify-between">
            <p className="font-semibold">Schritte</p>
            <Button
              type="button"
              variant="ghost"
              onClick={() => set({ steps: [...form.steps, { title: "", required: true }] })}
            >
              <Plus aria-hidden className="size-5" />
              Schritt
            </Button>
          </div>
          {form.steps.map((step, index) => (
            <div key={index} className="flex flex-wrap items-center gap-2">
              <input
                className={`${fieldClass} min-w-48 flex-1`}
                data-testid={`routine-step-input-${index}`}
                aria-label={`Schritt ${index + 1}`}
                value={step.title}
                onChange={(e) => setStep(index, { title: e.target.value })}
              />
              <label className="flex min-h-12 items-center gap-2 px-2 font-semibold">
                <input
                  type="checkbox"
                  className="size-6"
                  checked={step.required}
                  onChange={(e) => setStep(index, { required: e.target.checked })}
                />
                Pflicht
              </label>
              <IconButton label="Schritt nach oben" onPress={() => set({ steps: moveStep(form.steps, index, -1) })}>
                <ArrowUp aria-hidden className="size-5" />
              </IconButton>
              <IconButton label="Schritt nach unten" onPress={() => set({ steps: moveStep(form.steps, index, 1) })}>
                <ArrowDown aria-hidden className="size-5" />
              </IconButton>
              <IconButton
                label="Schritt entfernen"
                danger
                onPress={() => set({ steps: form.steps.filter((_, i) => i !== index) })}
              >
                <Trash2 aria-hidden className="size-5" />
              </IconButton>
            </div>
          ))}
        </div>
        <ErrorLine message={save.error} testId="routine-form-error" />
        {editing && template.isError ? (
          <p role="alert" className="font-semibold text-red-600">
            Routine konnte nicht geladen werden.
          </p>
        ) : null}
      </Card>
      <FormButtons
        cancelTo="/parents/routines"
        saveTestId="routine-save-button"
        saveDisabled={saveDisabled}
        onSave={save.submit}
      />
    </main>
  );
}
