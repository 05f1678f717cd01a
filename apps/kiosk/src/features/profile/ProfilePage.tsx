// A person's own page: greeting, their board, what is open for tomorrow, their look and PIN, the
// way to their timetable, and the return to the family home after a while without input.
import type { PersonalDashboard } from "@pellora/contracts";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { ArrowLeft, CircleAlert, Palette, Save, Table, X } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useNavigate, useParams } from "react-router";

import { coreApi } from "../../api/core";
import { coreErrorText, PelloraApiError } from "../../api/errors";
import { queryKeys } from "../../api/queryKeys";
import { msUntilNextMidnight } from "../../lib/dates";
import { Button, Card, Modal } from "../../ui";
import { useKioskSessionStore } from "../auth/kioskSession";
import { usePermissions } from "../auth/permissions";
import { AvatarView } from "../avatar";
import { DashboardBoard } from "../board/DashboardBoard";
import { DashboardSkeleton } from "../board/DashboardSkeleton";
import { type AppearanceValue, colourOr, isValidPin } from "../people/appearance";
import { AppearanceEditor } from "../people/AppearanceEditor";
import { PinSection } from "../people/PinSection";
import {
  DEFAULT_PAGE_ACCENT,
  DEFAULT_PAGE_BACKGROUND,
  DEFAULT_PROFILE_TIMEOUT_SECONDS,
  draftChanged,
  draftOf,
  isDarkBackground,
  presentationBody,
  profileRights,
  UNSAVED_QUESTION_SECONDS,
} from "./profileRules";
import { useIdleTimer } from "./useIdleReturn";

const NO_DRAFT: AppearanceValue = { avatar: null, color: null, theme: null, backgroundColor: null };

/** The family's idle time for profile pages, when its settings give a whole number of at least 1. */
function profileTimeoutOf(data: unknown): number {
  const summary = (data as { summary?: { profileTimeoutSeconds?: unknown } } | undefined)?.summary;
  const seconds = summary?.profileTimeoutSeconds;
  return typeof seconds === "number" && Number.isInteger(seconds) && seconds >= 1
    ? seconds
    : DEFAULT_PROFILE_TIMEOUT_SECONDS;
}

export function ProfilePage() {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const token = useKioskSessionStore((s) => s.sessionToken);
  const sessionUserId = useKioskSessionStore((s) => s.sessionUserId);
  const sessionScope = useKioskSessionStore((s) => s.sessionScope);

  const dashboard = useQuery({
    queryKey: queryKeys.userDashboard(id),
    queryFn: () => coreApi.personalDashboard(id),
    enabled: id !== "",
    retry: false,
  });
  const familySettings = useQuery({
    queryKey: queryKeys.familySettings(),
    queryFn: () => coreApi.familyDashboard(),
    retry: false,
    staleTime: 600_000,
  });
  const setup = useQuery({ queryKey: queryKeys.setup(), queryFn: () => coreApi.setupStatus() });
  const timetables = useQuery({
    queryKey: queryKeys.profileTimetables(id),
    queryFn: () => coreApi.listTimetables({ userId: id }),
    enabled: id !== "",
    retry: false,
  });

  const rights = profileRights(sessionScope, sessionUserId, id);
  const permissions = usePermissions(rights.permissionsOf);
  const canEditPresentation = rights.managing && permissions.hasPermission("profile.manage");
  const canChangePin = rights.managing && permissions.hasPermission("profile.pin.change");

  const user = dashboard.data?.user;
  const missing = dashboard.error instanceof PelloraApiError && dashboard.error.status === 404;
  const saved = useMemo(
    () => (user ? draftOf(user) : NO_DRAFT),
    // The draft follows the record's values, not each refetch's new object.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [user?.avatar, user?.color, user?.theme, user?.backgroundColor],
  );
  const [editorOpen, setEditorOpen] = useState(false);
  const [draft, setDraft] = useState<AppearanceValue>(NO_DRAFT);
  // Whenever the record's look changes (first load, a save), the draft starts from it again.
  const [draftBase, setDraftBase] = useState<AppearanceValue>(NO_DRAFT);
  if (draftBase !== saved) {
    setDraftBase(saved);
    setDraft(saved);
  }
  const [pin, setPin] = useState("");
  const [pinMessage, setPinMessage] = useState<string | null>(null);
  const [pinError, setPinError] = useState<string | null>(null);

  // A new person's page starts with the editor closed and nothing typed.
  const [shownId, setShownId] = useState(id);
  if (shownId !== id) {
    setShownId(id);
    setEditorOpen(false);
    setPin("");
    setPinMessage(null);
    setPinError(null);
  }

  const closeEditor = () => {
    setEditorOpen(false);
    setPin("");
    setPinError(null);
  };

  const savePresentation = useMutation({
    mutationFn: () => coreApi.updateUserPresentation(id, presentationBody(draft), token),
    onSuccess: async () => {
      closeEditor();
      for (const key of [queryKeys.userDashboard(id), queryKeys.familyDashboard(), queryKeys.users()]) {
        await queryClient.invalidateQueries({ queryKey: key });
      }
    },
  });
  const pinCall = useMutation({
    mutationFn: (value: string | null) => coreApi.updateUserPin(id, value, token),
    onSuccess: async (_user, value) => {
      setPin("");
      setPinError(null);
      setPinMessage(value === null ? "PIN wurde entfernt." : "PIN wurde geändert.");
      for (const key of [queryKeys.userDashboard(id), queryKeys.users()]) {
        await queryClient.invalidateQueries({ queryKey: key });
      }
    },
    onError: () => {
      setPinMessage(null);
      setPinError("PIN konnte nicht gespeichert werden.");
    },
  });

  // Midnight turns the page over to the next day.
  const zone = setup.data?.family?.timezone;
  useEffect(() => {
    if (!dashboard.data || !zone) return;
    const timer = setTimeout(
      () => void queryClient.invalidateQueries({ queryKey: queryKeys.dashboard() }),
      msUntilNextMidnight(new Date(), zone),
    );
    return () => clearTimeout(timer);
  }, [dashboard.data, zone, queryClient]);

  // The return to the family home. Unsaved changes in the open editor are asked about first.
  const [asking, setAsking] = useState(false);
  const unsaved = editorOpen && (draftChanged(draft, saved) || pin !== "");
  const idleSeconds = profileTimeoutOf(familySettings.data);
  useIdleTimer(id !== "" && !asking, idleSeconds, () => {
    if (unsaved) setAsking(true);
    else void navigate("/");
  });

  const accent = colourOr(user?.color, DEFAULT_PAGE_ACCENT);
  const background = colourOr(user?.backgroundColor, DEFAULT_PAGE_BACKGROUND);
  const dark = isDarkBackground(background);
  const displayName = user?.displayName ?? "";
  const hasTimetable = (timetables.data ?? []).some((t) => t.timetable.active);

  return (
    <div
      data-testid="page-profile"
      className={dark ? "min-h-screen text-white" : "min-h-screen text-slate-950"}
      style={{ backgroundColor: background }}
    >
      <main className="mx-auto flex w-full max-w-7xl flex-col gap-5 p-6">
        <div className="flex items-center justify-between gap-4">
          <Button
            type="button"
            variant="secondary"
            data-testid="parent-back-button"
            className="min-h-16 px-6 text-lg"
            onClick={() => void navigate("/")}
          >
            <ArrowLeft aria-hidden="true" className="size-7" />
            Zurück zur Familie
          </Button>
        </div>

        {dashboard.isPending && id !== "" ? (
          <>
            <div className="flex items-center gap-5" aria-hidden="true">
              <div className="size-24 animate-pulse rounded-3xl bg-slate-200" />
              <div className="h-10 w-72 animate-pulse rounded-xl bg-slate-200" />
            </div>
            <DashboardSkeleton label="Dein persönliches Dashboard wird geladen ..." />
          </>
        ) : missing ? (
          // No such person: no greeting, no board; the way home stays above.
          <Card
            role="alert"
            data-testid="profile-unknown"
            className="flex items-center gap-3 border-amber-200 bg-amber-50 text-amber-900"
          >
            <CircleAlert aria-hidden="true" className="size-6 shrink-0" />
            <p className="m-0 flex-1 text-lg font-semibold">
              {coreErrorText(dashboard.error, "Diese Person gibt es nicht.")}
            </p>
          </Card>
        ) : (
          <>
            <header className="flex items-center gap-5">
              <div
                data-testid="profile-header-avatar"
                className="size-24 shrink-0 overflow-hidden rounded-3xl p-1"
                style={{ backgroundColor: accent }}
              >
                <AvatarView avatar={user?.avatar} uid={`profile-header-${id || "unknown"}`} />
              </div>
              <div className="min-w-0 flex-1">
                <h1 data-testid="profile-heading" className="m-0 text-4xl font-black break-words">
                  {dashboard.data?.greeting || "Hallo"}, {displayName || "Profil"}
                </h1>
                <p className={dark ? "m-0 mt-1 text-lg text-slate-300" : "m-0 mt-1 text-lg text-slate-500"}>
                  Schön, dass du da bist.
                </p>
              </div>
              {(canEditPresentation || canChangePin) && (
                <Button
                  type="button"
                  data-testid="profile-presentation-button"
                  aria-label="Profil bearbeiten"
                  aria-expanded={editorOpen}
                  className="min-h-16 shrink-0 text-white"
                  style={{ backgroundColor: accent }}
                  onClick={() => (editorOpen ? closeEditor() : setEditorOpen(true))}
                >
                  <Palette aria-hidden="true" className="size-7" />
                  Profil bearbeiten
                </Button>
              )}
            </header>

            {editorOpen && (canEditPresentation || canChangePin) && (
              <Card aria-label="Profil" data-testid="profile-editor" className="flex flex-col gap-4">
                <div className="flex items-center justify-between gap-3">
                  <h2 className="m-0 text-2xl font-bold">Profil</h2>
                  <Button type="button" variant="ghost" aria-label="Profil schließen" onClick={closeEditor}>
                    <X aria-hidden="true" className="size-6" />
                  </Button>
                </div>
                <AppearanceEditor
                  displayName={displayName || "Profil"}
                  value={draft}
                  onChange={setDraft}
                  showPresentation={canEditPresentation}
                  accessCredentials={
                    canChangePin ? (
                      <PinSection
                        pinConfigured={user?.pinConfigured ?? false}
                        pin={pin}
                        onPinChange={(text) => {
                          setPin(text);
                          setPinMessage(null);
                        }}
                        onSave={() => {
                          if (isValidPin(pin)) pinCall.mutate(pin);
                        }}
                        onRemove={() => pinCall.mutate(null)}
                        disabled={pinCall.isPending}
                        removeDisabled={user?.role === "PARENT"}
                        error={pinError}
                        success={pinMessage}
                      />
                    ) : undefined
                  }
                />
                {savePresentation.isError && (
                  <p role="alert" className="m-0 font-semibold text-red-700">
                    Darstellung konnte nicht gespeichert werden.
                  </p>
                )}
                {canEditPresentation && (
                  <div className="flex justify-end">
                    <Button
                      type="button"
                      data-testid="profile-presentation-save-button"
                      disabled={savePresentation.isPending}
                      onClick={() => savePresentation.mutate()}
                    >
                      <Save aria-hidden="true" className="size-5" />
                      Speichern
                    </Button>
                  </div>
                )}
              </Card>
            )}

            {hasTimetable && (
              <div>
                <Button
                  type="button"
                  className="text-white"
                  style={{ backgroundColor: accent }}
                  onClick={() => void navigate(`/profile/${encodeURIComponent(id)}/timetable`)}
                >
                  <Table aria-hidden="true" className="size-5" />
                  Stundenplan
                </Button>
              </div>
            )}

            {dashboard.isError && (
              <Card className="flex flex-wrap items-center gap-3 border-red-200 bg-red-50 text-red-800">
                <CircleAlert aria-hidden="true" className="size-6" />
                <p className="m-0 flex-1 font-semibold">Dein Dashboard konnte nicht geladen werden.</p>
                <Button type="button" variant="secondary" onClick={() => void dashboard.refetch()}>
                  Erneut versuchen
                </Button>
              </Card>
            )}

            <DashboardBoard
              scope={{ type: "USER", userId: id }}
              widgets={dashboard.data?.widgets ?? []}
              sessionToken={token}
              actorUserId={id}
            />

            <TomorrowCard tomorrow={dashboard.data?.tomorrow} />
          </>
        )}
      </main>
      {asking && (
        <UnsavedQuestion
          onStay={() => setAsking(false)}
          onLeave={() => {
            closeEditor();
            setAsking(false);
            void navigate("/");
          }}
        />
      )}
    </div>
  );
}

function TomorrowCard({ tomorrow }: { tomorrow: PersonalDashboard["tomorrow"] }) {
  const tasks = (tomorrow?.tasks ?? []).filter((t) => t.dueAt);
  const routines = (tomorrow?.routines ?? []).filter((r) => r.scheduledFor);
  return (
    <Card aria-label="Morgen" className="flex flex-col gap-3">
      <h2 className="m-0 text-2xl font-bold">Morgen</h2>
      {tasks.length === 0 && routines.length === 0 ? (
        <p className="m-0 text-base text-slate-600">Für morgen ist noch nichts offen.</p>
      ) : (
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
          {[
            ["Aufgaben", tasks],
            ["Routinen", routines],
          ].map(([heading, entries]) => (
            <div key={heading as string}>
              <h3 className="m-0 mb-2 text-lg font-bold text-slate-700">{heading as string}</h3>
              <ul className="m-0 flex list-none flex-col gap-1 p-0">
                {(entries as { id: string; titleSnapshot: string }[]).map((entry) => (
                  <li key={entry.id} className="rounded-xl bg-slate-50 px-3 py-2 text-base">
                    {entry.titleSnapshot}
                  </li>
                ))}
              </ul>
            </div>
          ))}
        </div>
      )}
    </Card>
  );
}

/** Asked when the idle time ends with unsaved changes; without an answer the page still returns home. */
function UnsavedQuestion({ onStay, onLeave }: { onStay: () => void; onLeave: () => void }) {
  const [left, setLeft] = useState(UNSAVED_QUESTION_SECONDS);
  const stay = useRef<HTMLButtonElement>(null);
  const latestLeave = useRef(onLeave);
  useEffect(() => {
    latestLeave.current = onLeave;
  });
  useEffect(() => {
    const tick = setInterval(() => setLeft((n) => n - 1), 1000);
    return () => clearInterval(tick);
  }, []);
  useEffect(() => {
    if (left <= 0) latestLeave.current();
  }, [left]);
  return (
    <Modal aria-labelledby="profile-unsaved-title" initialFocus={stay} onEscape={onStay} className="max-w-lg">
      <h2 id="profile-unsaved-title" className="m-0 text-2xl font-bold">
        Noch da?
      </h2>
      <p className="mt-2 text-lg text-slate-700">
        Deine Änderungen am Profil sind noch nicht gespeichert. Ohne Eingabe geht es in{" "}
        <span data-testid="profile-unsaved-countdown" className="font-bold tabular-nums">
          {Math.max(0, left)}
        </span>{" "}
        Sekunden zurück zur Familie, die Änderungen werden dann verworfen.
      </p>
      <div className="mt-6 flex flex-wrap justify-end gap-3">
        <Button type="button" variant="secondary" onClick={onLeave}>
          Verwerfen
        </Button>
        <Button ref={stay} type="button" onClick={onStay}>
          Weiter bearbeiten
        </Button>
      </div>
    </Modal>
  );
}
