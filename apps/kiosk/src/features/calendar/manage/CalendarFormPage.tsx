// "/parent/calendars/new" and the edit routes of a calendar: name, colour, home screen, active
// and the per-user rights; a new calendar may be a Google calendar, connected and imported here.
import type { Calendar } from "@pellora/contracts";
import { DEFAULT_CALENDAR_COLOR } from "@pellora/contracts";
import { useNavigate, useParams } from "react-router";

import { coreApi } from "../../../api/core";
import { coreErrorText } from "../../../api/errors";
import { queryKeys } from "../../../api/queryKeys";
import { BackLink, Card, ErrorLine, PageHead } from "../../../ui";
import { FormButtons, QueryLoadError } from "../../admin";
import { useRecordForm } from "../../admin";
import { usePermissions } from "../../auth";
import { useActor } from "../../auth";
import { WithParentSession } from "../../parents";
import { useUsers } from "../../people";
import {
  type CalendarFields,
  CalendarFieldsEditor,
  fieldsOf,
  GoogleStep,
  NEW_CALENDAR_FIELDS,
  ProviderChoice,
} from "./CalendarFormFields";
import { useCalendarRefresh } from "./useCalendarRefresh";
import { useCalendarSave } from "./useCalendarSave";
import { useGoogleConnection } from "./useGoogleConnection";

export function CalendarFormPage() {
  return <WithParentSession>{(token) => <CalendarForm token={token} />}</WithParentSession>;
}

function CalendarForm({ token }: { token: string }) {
  const { calendarId } = useParams();
  const existing = calendarId !== undefined;
  const navigate = useNavigate();
  const refresh = useCalendarRefresh();
  const users = useUsers(token);
  const { actorId } = useActor();
  const mayGoogle = usePermissions(actorId).hasPermission("calendar.google");

  const {
    form: fields,
    set,
    record: calendar,
  } = useRecordForm<CalendarFields, Calendar>({
    editing: existing,
    blank: NEW_CALENDAR_FIELDS,
    queryKey: queryKeys.calendar(calendarId),
    fetch: () => coreApi.getCalendar(calendarId ?? ""),
    fromRecord: fieldsOf,
  });

  const google = useGoogleConnection(token, (candidate) =>
    set({ name: candidate.name, color: candidate.color ?? DEFAULT_CALENDAR_COLOR }),
  );
  const isGoogleNew = !existing && mayGoogle && fields.provider === "GOOGLE";
  const showFields = existing || !isGoogleNew || google.accountId !== "";

  const leave = () => (existing ? void navigate(-1) : void navigate("/parent/calendars"));
  const save = useCalendarSave({
    token,
    calendarId,
    fields,
    google,
    fromGoogle: isGoogleNew,
    onSaved: async () => {
      await refresh(calendarId);
      leave();
    },
  });

  const canSave =
    fields.name.trim() !== "" &&
    (!isGoogleNew || existing || (google.accountId !== "" && google.selectedId !== "")) &&
    !save.isPending;

  return (
    <main className="mx-auto flex max-w-5xl flex-col gap-6 p-6 text-slate-950" data-testid="calendar-form-page">
      <PageHead
        back={<BackLink onClick={leave} testId="parent-back-button" />}
        title={existing ? "Kalender bearbeiten" : "Neuen Kalender einfügen"}
      />
      {existing ? <QueryLoadError query={calendar} /> : null}
      <Card className="flex flex-col gap-5">
        {!existing && mayGoogle ? (
          <ProviderChoice value={fields.provider} onChange={(provider) => set({ provider })} />
        ) : null}
        {isGoogleNew ? <GoogleStep google={google} /> : null}
        {showFields ? <CalendarFieldsEditor fields={fields} users={users.data ?? []} set={set} /> : null}
      </Card>
      {/* A refused save (a name over 160 characters, say) names the core's reason; the form stays as typed. */}
      {save.isError && !isGoogleNew ? (
        <ErrorLine
          message={coreErrorText(save.error, "Kalender konnte nicht gespeichert werden.")}
          testId="calendar-save-error"
        />
      ) : null}
      {showFields ? (
        <FormButtons
          onCancel={leave}
          saveLabel="Kalender speichern"
          saveTestId="calendar-save-button"
          saveDisabled={!canSave}
          onSave={() => save.mutate()}
        />
      ) : null}
    </main>
  );
}
