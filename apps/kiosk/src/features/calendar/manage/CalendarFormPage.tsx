// "/parent/calendars/new" and the edit routes of a calendar: name, colour, home screen, active
// and the per-user rights; a new calendar may be a Google calendar, connected and imported here.
import type { Calendar, GoogleCalendarCandidate } from "@pellora/contracts";
import { DEFAULT_CALENDAR_COLOR } from "@pellora/contracts";
import { useMutation, useQuery } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import { useNavigate, useParams } from "react-router";

import { coreApi } from "../../../api/core";
import { coreErrorText } from "../../../api/errors";
import { queryKeys } from "../../../api/queryKeys";
import { BackLink, Card, ErrorLine, fieldClass, labelClass, LoadError, messageOf, PageHead } from "../../../ui";
import { CheckField, FormButtons, withParentToken } from "../../admin/AdminForm";
import { useAdoptRecord } from "../../admin/AdminKit";
import { usePermissions } from "../../auth/permissions";
import { useActor } from "../../auth/useActor";
import { useUsers } from "../../people/usersQuery";
import { CalendarAccessEditor } from "./CalendarAccessEditor";
import { accessList, type AccessMap, accessMapOf, toggleAccess } from "./calendarTexts";
import { GoogleConnectPanel } from "./GoogleConnectPanel";
import { googleRedirectUri, openExternalUrl } from "./googleLinks";
import { useCalendarRefresh } from "./useCalendarRefresh";
import { useOAuthStatus } from "./useOAuthStatus";

export const CalendarFormPage = withParentToken(CalendarForm);

type Provider = "LOCAL" | "GOOGLE";

interface Fields {
  provider: Provider;
  name: string;
  color: string;
  isFamilyCalendar: boolean;
  active: boolean;
  access: AccessMap;
}

const NEW_FIELDS: Fields = {
  provider: "LOCAL",
  name: "",
  color: DEFAULT_CALENDAR_COLOR,
  isFamilyCalendar: false,
  active: true,
  access: new Map(),
};

const fieldsOf = (c: Calendar): Fields => ({
  provider: c.provider === "GOOGLE" ? "GOOGLE" : "LOCAL",
  name: c.name,
  color: c.color ?? DEFAULT_CALENDAR_COLOR,
  isFamilyCalendar: c.isFamilyCalendar,
  active: c.active,
  access: accessMapOf(c.access),
});

/** The colour picker takes only "#rrggbb"; anything else shows as the default colour. */
const pickerColor = (color: string) => (/^#[0-9a-f]{6}$/i.test(color) ? color : DEFAULT_CALENDAR_COLOR);

function CalendarForm({ token }: { token: string }) {
  const { calendarId } = useParams();
  const existing = calendarId !== undefined;
  const navigate = useNavigate();
  const refresh = useCalendarRefresh();
  const users = useUsers(token);
  const { actorId } = useActor();
  const permissions = usePermissions(actorId);
  const mayGoogle = permissions.hasPermission("calendar.google");

  const [fields, setFields] = useState<Fields>(NEW_FIELDS);
  const set = (patch: Partial<Fields>) => setFields((f) => ({ ...f, ...patch }));

  const calendar = useQuery({
    queryKey: queryKeys.calendar(calendarId),
    queryFn: () => coreApi.getCalendar(calendarId ?? ""),
    enabled: existing,
  });
  useAdoptRecord(calendar.data, (record) => setFields(fieldsOf(record)));

  const google = useGoogleConnection(token, (candidate) =>
    set({ name: candidate.name, color: candidate.color ?? DEFAULT_CALENDAR_COLOR }),
  );
  const isGoogleNew = !existing && mayGoogle && fields.provider === "GOOGLE";
  const showFields = existing || !isGoogleNew || google.accountId !== "";

  const leave = () => (existing ? void navigate(-1) : void navigate("/parent/calendars"));

  const save = useMutation({
    mutationFn: async () => {
      const access = accessList(fields.access);
      const shared = {
        name: fields.name,
        color: fields.color,
        active: fields.active,
        isFamilyCalendar: fields.isFamilyCalendar,
      };
      if (existing) return void (await coreApi.updateCalendar(calendarId, { ...shared, access }, token));
      if (isGoogleNew) {
        const candidate = google.candidates.find((c) => c.id === google.selectedId);
        if (!candidate) throw new Error("GOOGLE_CALENDAR_REQUIRED");
        await coreApi.importGoogleCalendars(
          [
            {
              ...shared,
              provider: "GOOGLE",
              externalId: candidate.id,
              calendarAccountId: google.accountId,
              readOnly: candidate.readOnly,
              selected: true,
              access,
            },
          ],
          token,
        );
        return;
      }
      await coreApi.createCalendar(
        {
          ...shared,
          provider: "LOCAL",
          externalId: null,
          calendarAccountId: null,
          readOnly: false,
          selected: true,
          access,
        },
        token,
      );
    },
    onSuccess: async () => {
      await refresh(existing ? calendarId : undefined);
      leave();
    },
    onError: (error) => {
      if (isGoogleNew) google.fail(messageOf(error, ""));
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
      {existing && calendar.isError ? (
        <LoadError error={calendar.error} onRetry={() => void calendar.refetch()} />
      ) : null}
      <Card className="flex flex-col gap-5">
        {!existing && mayGoogle ? (
          <fieldset className="flex flex-col gap-2">
            <legend className="mb-2 font-semibold">Kalendertyp</legend>
            <div className="flex flex-wrap gap-3">
              {(
                [
                  ["LOCAL", "Lokaler Kalender"],
                  ["GOOGLE", "Google Kalender"],
                ] as const
              ).map(([value, label]) => (
                <label
                  key={value}
                  className="flex min-h-12 items-center gap-2 rounded-xl border border-slate-300 px-4 font-semibold"
                >
                  <input
                    type="radio"
                    name="calendar-provider"
                    className="size-5"
                    checked={fields.provider === value}
                    onChange={() => set({ provider: value })}
                  />
                  {label}
                </label>
              ))}
            </div>
          </fieldset>
        ) : null}
        {isGoogleNew ? (
          <GoogleConnectPanel
            redirectUri={google.redirectUri}
            authUrl={google.authUrl}
            isWaitingForCallback={google.oauthState !== "" && google.accountId === ""}
            code={google.code}
            accountId={google.accountId}
            calendars={google.candidates}
            selectedCalendarId={google.selectedId}
            isLoadingUrl={google.isLoadingUrl}
            isConnecting={google.isConnecting}
            hasError={google.errorShown}
            errorMessage={google.errorDetail}
            onCreateAuthUrl={google.createAuthUrl}
            onOpenAuthUrl={google.openAuthUrl}
            onCodeChange={google.setCode}
            onConnect={google.connectByCode}
            onSelectedCalendarChange={google.choose}
          />
        ) : null}
        {showFields ? (
          <>
            <div className="grid grid-cols-1 gap-4 md:grid-cols-[1fr_auto]">
              <label className={labelClass}>
                Kalendername
                <input
                  className={fieldClass}
                  data-testid="calendar-name-input"
                  required
                  value={fields.name}
                  onChange={(e) => set({ name: e.target.value })}
                />
              </label>
              <label className={labelClass}>
                Farbe
                <input
                  type="color"
                  aria-label="Kalenderfarbe"
                  className="h-12 w-24 cursor-pointer rounded-xl border border-slate-300 bg-white p-1"
                  value={pickerColor(fields.color)}
                  onChange={(e) => set({ color: e.target.value })}
                />
              </label>
            </div>
            <div className="flex flex-wrap gap-6">
              <CheckField
                label="Zeige im Homescreen"
                checked={fields.isFamilyCalendar}
                onChange={(isFamilyCalendar) => set({ isFamilyCalendar })}
              />
              <CheckField label="Aktiv" checked={fields.active} onChange={(active) => set({ active })} />
            </div>
            <CalendarAccessEditor
              users={users.data ?? []}
              access={fields.access}
              onToggle={(userId, flag) => set({ access: toggleAccess(fields.access, userId, flag) })}
            />
          </>
        ) : null}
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

/**
 * One attempt at connecting a Google account on the form page: the sign-in address, the polled
 * outcome, the pasted-code fallback and the account's calendars. `onChosen` gets each chosen
 * candidate (the first one once connected).
 */
function useGoogleConnection(token: string, onChosen: (candidate: GoogleCalendarCandidate) => void) {
  const [redirectUri, setRedirectUri] = useState(() => googleRedirectUri());
  const [authUrl, setAuthUrl] = useState("");
  const [oauthState, setOauthState] = useState("");
  const [code, setCode] = useState("");
  const [accountId, setAccountId] = useState("");
  const [candidates, setCandidates] = useState<GoogleCalendarCandidate[]>([]);
  const [selectedId, setSelectedId] = useState("");
  const [failure, setFailure] = useState<{ detail: string | null } | null>(null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const applyCandidates = (account: string, list: GoogleCalendarCandidate[]) => {
    if (!mounted.current) return;
    setAccountId(account);
    setCandidates(list);
    setSelectedId(list[0]?.id ?? "");
    if (list[0]) onChosen(list[0]);
  };

  const urlRequest = useMutation({
    mutationFn: () => coreApi.googleCalendarAuthUrl({ redirectUri }, token),
    onMutate: () => setFailure(null),
    onSuccess: (answer) => {
      setAuthUrl(answer.authUrl);
      setOauthState(answer.state);
      setRedirectUri(answer.redirectUri);
    },
    onError: (e) => setFailure({ detail: messageOf(e, "") || null }),
  });
  const connect = useMutation({
    mutationFn: () =>
      coreApi.connectGoogleCalendar({ code, redirectUri, ...(oauthState ? { state: oauthState } : {}) }, token),
    onMutate: () => setFailure(null),
    onSuccess: async (answer) => {
      const list = await coreApi.listGoogleCalendars(answer.accountId, token).catch(() => []);
      applyCandidates(answer.accountId, list);
    },
    onError: (e) => setFailure({ detail: messageOf(e, "") || null }),
  });

  const status = useOAuthStatus(
    "google-calendar-oauth-status",
    oauthState || null,
    token,
    accountId === "",
    (answer) => {
      const account = answer.account?.accountId;
      if (answer.status !== "COMPLETED" || !account) return;
      // When the calendars cannot be fetched the panel keeps waiting.
      coreApi
        .listGoogleCalendars(account, token)
        .then((list) => applyCandidates(account, list))
        .catch(() => undefined);
    },
  );
  const last = status.data;
  const statusFailed = last !== undefined && (last.status === "FAILED" || last.status === "EXPIRED");
  const errorShown = failure !== null || statusFailed;
  const errorDetail = failure?.detail ?? (statusFailed ? (last?.error ?? null) : null);

  return {
    redirectUri,
    authUrl,
    oauthState,
    code,
    accountId,
    candidates,
    selectedId,
    isLoadingUrl: urlRequest.isPending,
    isConnecting: connect.isPending,
    errorShown,
    errorDetail,
    createAuthUrl: () => urlRequest.mutate(),
    openAuthUrl: () => {
      openExternalUrl(authUrl).catch((e: unknown) => setFailure({ detail: messageOf(e, "") || null }));
    },
    setCode,
    connectByCode: () => connect.mutate(),
    choose: (id: string) => {
      setSelectedId(id);
      const candidate = candidates.find((c) => c.id === id);
      if (candidate) onChosen(candidate);
    },
    fail: (detail: string) => setFailure({ detail: detail || null }),
  };
}
