// A person's own page: greeting, their board, what is open for tomorrow, their look and PIN, the
// way to their timetable, and the return to the family home after a while without input.
import { ArrowLeft, Table } from "lucide-react";
import { useNavigate, useParams } from "react-router";

import { Button } from "../../ui";
import { useKioskSessionStore } from "../auth";
import { usePermissions } from "../auth";
import { DashboardBoard } from "../board";
import { colourOr } from "../people";
import { ProfileEditorCard } from "./ProfileEditorCard";
import { ProfileHeader } from "./ProfileHeader";
import { DEFAULT_PAGE_ACCENT, DEFAULT_PAGE_BACKGROUND, isDarkBackground, profileRights } from "./profileRules";
import { ProfileLoadError, ProfileLoading, ProfileUnknown } from "./ProfileStates";
import { TomorrowCard } from "./TomorrowCard";
import { useIdleTimer } from "./useIdleReturn";
import { useProfileData } from "./useProfileData";
import { useProfileEditor } from "./useProfileEditor";

export function ProfilePage() {
  const { id = "" } = useParams();
  const navigate = useNavigate();
  const token = useKioskSessionStore((s) => s.sessionToken);
  const sessionUserId = useKioskSessionStore((s) => s.sessionUserId);
  const sessionScope = useKioskSessionStore((s) => s.sessionScope);

  const { dashboard, user, missing, idleSeconds, hasTimetable } = useProfileData(id);
  const rights = profileRights(sessionScope, sessionUserId, id);
  const permissions = usePermissions(rights.permissionsOf);
  const canEditPresentation = rights.managing && permissions.hasPermission("profile.manage");
  const canChangePin = rights.managing && permissions.hasPermission("profile.pin.change");
  const editor = useProfileEditor(id, user, token);

  // The return to the family home after the idle time, whatever is open: the kiosk never stays on
  // one person's page, and an editor left open with changes is left as it is.
  useIdleTimer(id !== "", idleSeconds, () => void navigate("/"));

  const accent = colourOr(user?.color, DEFAULT_PAGE_ACCENT);
  const background = colourOr(user?.backgroundColor, DEFAULT_PAGE_BACKGROUND);
  const dark = isDarkBackground(background);
  const displayName = user?.displayName ?? "";
  const mayEdit = canEditPresentation || canChangePin;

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
          <ProfileLoading />
        ) : missing ? (
          // No such person: no greeting, no board; the way home stays above.
          <ProfileUnknown error={dashboard.error} />
        ) : (
          <>
            <ProfileHeader
              id={id}
              avatar={user?.avatar}
              accent={accent}
              dark={dark}
              greeting={dashboard.data?.greeting}
              displayName={displayName}
              editorOpen={editor.open}
              onToggleEditor={mayEdit ? editor.toggle : undefined}
            />

            {editor.open && mayEdit && (
              <ProfileEditorCard
                editor={editor}
                user={user}
                displayName={displayName}
                canEditPresentation={canEditPresentation}
                canChangePin={canChangePin}
              />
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

            {dashboard.isError && <ProfileLoadError onRetry={() => void dashboard.refetch()} />}

            <DashboardBoard
              scope={{ type: "USER", userId: id }}
              widgets={dashboard.data?.widgets ?? []}
              sessionToken={token}
              actorUserId={id}
            />

            <TomorrowCard tomorrow={dashboard.data?.tomorrow} failed={dashboard.isError && !dashboard.data} />
          </>
        )}
      </main>
    </div>
  );
}
