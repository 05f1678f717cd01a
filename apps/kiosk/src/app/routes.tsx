// The route table: URL paths to pages, with the two redirects for unknown paths.
import { useQueryClient } from "@tanstack/react-query";
import { type ComponentType, type ReactNode, Suspense, useEffect } from "react";
import { Navigate, Outlet, type RouteObject } from "react-router";

import { accessPages } from "../features/access/pages";
import { ParentAuthProvider } from "../features/auth/ParentAuthProvider";
import { calendarPages } from "../features/calendar/pages";
import { homePages } from "../features/home/pages";
import { integrationPages } from "../features/integrations/pages";
import { HeartRainOverlay } from "../features/live/HeartRainOverlay";
import { LiveEventBridge } from "../features/live/LiveEventBridge";
import { useHeartRain } from "../features/live/useHeartRain";
import { LazyParentStartPage } from "../features/parents/pages";
import { ParentRouteGuard } from "../features/parents/ParentRouteGuard";
import { peoplePages } from "../features/people/pages";
import { profilePages } from "../features/profile/pages";
import { routinePages } from "../features/routines/pages";
import { systemPages } from "../features/system/pages";
import { taskPages } from "../features/tasks/pages";
import { timetablePages } from "../features/timetable/pages";
import { useFamilyZone } from "../lib/familyZone";
import { FamilyZoneSource } from "./FamilyZoneSource";
import { KioskRouteReporter } from "./KioskRouteReporter";
import { PageErrorBoundary } from "./PageError";
import { ScrollPositions } from "./ScrollPositions";

export const FIRST_ROUTE_MARK = "pellora:first-route";

/** The frame every page shares: the sign-in layer, the route reports, the live events and the heart rain. */
function AppFrame() {
  const queryClient = useQueryClient();
  const { bursts, startHeartRain } = useHeartRain();
  const zone = useFamilyZone();
  useEffect(() => {
    if (performance.getEntriesByName(FIRST_ROUTE_MARK).length === 0) performance.mark(FIRST_ROUTE_MARK);
  }, []);
  return (
    <ParentAuthProvider>
      <KioskRouteReporter />
      <FamilyZoneSource />
      <LiveEventBridge queryClient={queryClient} onHeartRain={startHeartRain} />
      {/* A family in another zone than the first guess draws its page anew on its own clocks. */}
      <Outlet key={zone} />
      {/* A new page starts at its top; going back returns to where the page was left. */}
      <ScrollPositions />
      <HeartRainOverlay bursts={bursts} />
    </ParentAuthProvider>
  );
}

type PageRoute = readonly [path: string, page: string, title: string];

export const OPEN_ROUTES: readonly PageRoute[] = [
  ["/", "family-home", "Familienstartseite"],
  ["/profile/:id", "profile", "Profil"],
  ["/profile/:personId/timetable", "profile-timetable", "Stundenplan"],
  ["/profile/:personId/timetable/edit", "profile-timetable-edit", "Stundenplan bearbeiten"],
  ["/calendar", "calendar", "Kalender"],
];

export const GUARDED_ROUTES: readonly PageRoute[] = [
  ["/parents/audit", "audit-log", "Aktivitäten"],
  ["/parent/calendars", "calendar-admin", "Kalenderverwaltung"],
  ["/parent/calendars/new", "calendar-editor-new", "Neuer Kalender"],
  ["/parent/calendars/:calendarId", "calendar-editor", "Kalender bearbeiten"],
  ["/parent/calendars/:calendarId/edit", "calendar-editor", "Kalender bearbeiten"],
  ["/parent/calendars/:calendarId/settings", "calendar-editor", "Kalender bearbeiten"],
  ["/parent/calendars/:calendarId/view", "calendar-view", "Kalenderansicht"],
  ["/parent/timetables", "timetable-list", "Stundenpläne"],
  ["/parent/timetables/new", "timetable-editor-create-draft", "Neuer Stundenplan"],
  ["/parent/timetables/import", "timetable-import", "Stundenplan importieren"],
  ["/parent/timetables/import/edit", "timetable-editor-import-draft", "Importierten Stundenplan bearbeiten"],
  ["/parent/timetables/:timetableId", "timetable-editor-edit", "Stundenplan bearbeiten"],
  ["/parents/people", "people", "Personenverwaltung"],
  ["/parents/people/new", "person-editor-new", "Neue Person"],
  ["/parents/people/:userId/edit", "person-editor", "Person bearbeiten"],
  ["/parents/integrations", "integrations", "Externe Verbindungen"],
  ["/parents/integrations/:type/new", "integration-form-new", "Neue Verbindung"],
  ["/parents/integrations/:type/:integrationId/edit", "integration-form", "Verbindung bearbeiten"],
  ["/parent/profiles/:userId/access", "person-access", "Zugang und Erkennung"],
  ["/parents/routines", "routines", "Routinen"],
  ["/parents/routines/new", "routine-editor-new", "Neue Routine"],
  ["/parents/routines/:routineId/edit", "routine-editor", "Routine bearbeiten"],
  ["/parents/tasks", "tasks", "Aufgaben"],
  ["/parents/tasks/new", "task-editor-new", "Neue Aufgabe"],
  ["/parents/tasks/:taskId/edit", "task-editor", "Aufgabe bearbeiten"],
  ["/parent/settings/system", "system", "System"],
  ["/parent/settings/system/sync", "sync-jobs", "Sync-Jobs"],
  ["/parent/settings/hardware", "hardware", "Hardware"],
  ["/parent/settings/logs", "system-logs", "Logs"],
  ["/parent/settings/backup", "system", "System"],
];

/** Every page of the route table, by page key. */
export const PAGES: Readonly<Record<string, ComponentType>> = {
  ...homePages,
  ...timetablePages,
  ...profilePages,
  ...calendarPages,
  ...peoplePages,
  ...integrationPages,
  ...taskPages,
  ...routinePages,
  ...systemPages,
  ...accessPages,
};

/**
 * A built page, marked with its key, shown once its code has loaded. A failure inside it (its
 * code not arriving, say) shows our own error card with a retry; the frame around stays.
 */
function PageFrame({ page, children }: { page: string; children: ReactNode }) {
  return (
    <div data-page={page} className="contents">
      <PageErrorBoundary>
        <Suspense fallback={<p className="p-8 text-slate-500">Seite wird geladen.</p>}>{children}</Suspense>
      </PageErrorBoundary>
    </div>
  );
}

const toRoute = ([path, page]: PageRoute): RouteObject => {
  const Page = PAGES[page];
  if (!Page) throw new Error(`No page for the route ${path}: ${page}`);
  return {
    path,
    element: (
      <PageFrame page={page}>
        <Page />
      </PageFrame>
    ),
  };
};

export const appRoutes: RouteObject[] = [
  {
    element: <AppFrame />,
    children: [
      ...OPEN_ROUTES.map(toRoute),
      {
        path: "/parents",
        element: (
          <PageFrame page="parents">
            <LazyParentStartPage />
          </PageFrame>
        ),
      },
      {
        element: (
          <PageErrorBoundary>
            <ParentRouteGuard />
          </PageErrorBoundary>
        ),
        children: GUARDED_ROUTES.map(toRoute),
      },
      { path: "/parent", element: <Navigate to="/parents" replace /> },
      { path: "/parent/*", element: <Navigate to="/parents" replace /> },
      { path: "*", element: <Navigate to="/" replace /> },
    ],
  },
];
