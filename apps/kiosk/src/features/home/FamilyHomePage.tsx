// The family's home page ("/"): first the wait for the core and, on an empty core, the first-run
// set-up; then the clock, the person tiles, the family board, today's family tasks and the way
// into the parent area.
import type { Family } from "@pellora/contracts";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Lock, RefreshCw, TriangleAlert } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";

import { coreApi, describeStartupError } from "../../api/core";
import { coreErrorText } from "../../api/errors";
import { queryKeys } from "../../api/queryKeys";
import { setFamilyZone } from "../../lib/familyZone";
import { lazyPart } from "../../lib/lazyPart";
import { Button, Card } from "../../ui";
import { useKioskSessionStore } from "../auth";
import { DashboardBoard } from "../board";
import { DashboardSkeleton } from "../board";
import { useRecognizedProfile } from "../recognition";
import { HomeHeader } from "./HomeHeader";
import { familyClock, withStartupTimeout } from "./homeRules";
import { TodayCard } from "./TodayCard";
import { useHealth, useOnCoreBack } from "./useHealth";
import { useMidnightTurnover, useNow } from "./useHomeTimers";

// Only a core without a family shows the first-run form: its code loads then.
const SetupForm = lazyPart(() => import("./SetupForm").then((m) => ({ default: m.SetupForm })));

export const STARTUP_LIMIT_MS = 10_000;
export const HOME_RENDERED_MARK = "pellora:family-home-rendered";
type CoreHealth = ReturnType<typeof useHealth>;
const FAMILY = { type: "FAMILY" } as const;

function ErrorCard({ title, detail, onRetry }: { title: string; detail?: string; onRetry: () => void }) {
  return (
    <Card role="alert" className="flex flex-col items-start gap-3 border-red-200 bg-red-50 text-red-800">
      <p className="m-0 flex items-center gap-3 text-xl font-bold">
        <TriangleAlert aria-hidden="true" className="size-6 shrink-0" />
        {title}
      </p>
      {detail && <p className="m-0 text-base break-words">{detail}</p>}
      <Button type="button" variant="secondary" onClick={onRetry}>
        <RefreshCw aria-hidden="true" className="size-5" />
        Erneut versuchen
      </Button>
    </Card>
  );
}

export function FamilyHomePage() {
  const [attempt, setAttempt] = useState(0);
  const health = useHealth();
  const setup = useQuery({
    queryKey: queryKeys.setupAttempt(attempt),
    queryFn: () => withStartupTimeout(coreApi.setupStatus(), STARTUP_LIMIT_MS),
    retry: false,
  });

  // A core that was unreachable and answers again: the start-up is tried anew without a tap.
  useOnCoreBack(
    health,
    () => {
      if (setup.isError) void setup.refetch();
    },
    setup.isError ? setup.errorUpdatedAt : 0,
  );

  let content;
  // Once the start-up status has been read, a later failed read of it (a refetch during an outage)
  // keeps the page: the start-up card is only for a start that never got an answer.
  if (setup.data) {
    if (setup.data.hasFamily !== true) return <SetupForm />;
    return <Home family={setup.data.family} health={health} />;
  } else if (setup.isPending) {
    content = (
      <Card aria-busy="true" className="animate-pulse text-center text-2xl font-semibold text-slate-600">
        Pellora wird gestartet...
      </Card>
    );
  } else {
    content = (
      <ErrorCard
        title="Pellora konnte nicht gestartet werden."
        detail={describeStartupError(setup.error)}
        onRetry={() => setAttempt((a) => a + 1)}
      />
    );
  }
  return (
    <main
      data-testid="page-family-home"
      className="mx-auto flex min-h-screen w-full max-w-3xl flex-col justify-center p-8"
    >
      {content}
    </main>
  );
}

function Home({ family, health }: { family: Family | null; health: CoreHealth }) {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const token = useKioskSessionStore((s) => s.sessionToken);
  const userId = useKioskSessionStore((s) => s.sessionUserId);
  const recognizedId = useRecognizedProfile();
  const now = useNow();
  const clock = useMemo(() => familyClock(family?.timezone, family?.locale), [family?.timezone, family?.locale]);
  useEffect(() => setFamilyZone(family?.timezone), [family?.timezone]);
  useMidnightTurnover(family ? clock.zone : null, () => {
    void queryClient.invalidateQueries({ queryKey: queryKeys.dashboard() });
  });

  const profiles = useQuery({
    queryKey: queryKeys.profiles(),
    queryFn: () => coreApi.listProfiles(),
    refetchOnMount: "always",
  });
  const dashboard = useQuery({
    queryKey: queryKeys.familyDashboard(),
    queryFn: () => coreApi.familyDashboard(),
    refetchOnMount: "always",
    retry: false,
  });
  const personal = useQuery({
    queryKey: queryKeys.personalDashboard(userId),
    queryFn: () => coreApi.personalDashboard(userId ?? "", token ?? ""),
    enabled: Boolean(token && userId),
    retry: false,
  });

  // Back from a lost connection: what failed meanwhile is fetched again.
  useOnCoreBack(
    health,
    () => {
      if (dashboard.isError) void dashboard.refetch();
      if (profiles.isError) void profiles.refetch();
    },
    Math.max(dashboard.isError ? dashboard.errorUpdatedAt : 0, profiles.isError ? profiles.errorUpdatedAt : 0),
  );

  // Stars and people change with the board's data (a confirmed task, a new person): each fresh
  // family dashboard after the first also refreshes the tiles' profiles.
  const dashboardAt = dashboard.dataUpdatedAt;
  const firstDashboardAt = useRef(0);
  useEffect(() => {
    if (dashboardAt === 0) return;
    if (firstDashboardAt.current === 0) firstDashboardAt.current = dashboardAt;
    else if (dashboardAt !== firstDashboardAt.current)
      void queryClient.invalidateQueries({ queryKey: queryKeys.profiles() });
  }, [dashboardAt, queryClient]);

  // The moment the family's board first has its data, for the start-up benchmark.
  const boardShown = dashboard.isSuccess;
  useEffect(() => {
    if (boardShown && performance.getEntriesByName(HOME_RENDERED_MARK).length === 0)
      performance.mark(HOME_RENDERED_MARK);
  }, [boardShown]);

  const shownProfiles = profiles.data ?? dashboard.data?.profiles ?? [];
  const loggedIn = token && personal.isSuccess ? personal.data.user : null;

  return (
    <main data-testid="page-family-home" className="mx-auto flex w-full max-w-7xl flex-col gap-6 p-6">
      <HomeHeader
        familyName={family?.name ?? "Familie"}
        clock={clock}
        now={now}
        profiles={shownProfiles}
        profilesLoading={profiles.isPending}
        recognizedId={recognizedId}
        loggedIn={loggedIn}
      />
      {dashboard.isPending ? (
        <DashboardSkeleton label="Family Home wird geladen ..." />
      ) : !dashboard.data ? (
        <ErrorCard
          title="Family Home konnte nicht geladen werden."
          detail={coreErrorText(dashboard.error, "")}
          onRetry={() => void dashboard.refetch()}
        />
      ) : (
        <>
          <DashboardBoard
            scope={FAMILY}
            widgets={dashboard.data.widgets ?? []}
            sessionToken={token}
            onRequireParent={() => void navigate("/parents?redirect=%2F")}
            showHomeInAnchorNav
          />
          <TodayCard
            profileCount={dashboard.data.summary?.activeProfiles ?? shownProfiles.length}
            familyTaskCount={dashboard.data.summary?.openFamilyTasks ?? dashboard.data.familyTasks.length}
            tasks={dashboard.data.familyTasks}
          />
        </>
      )}
      <div className="flex justify-center pb-4">
        <Button
          type="button"
          variant="secondary"
          data-testid="parent-mode-footer-button"
          onClick={() => void navigate("/parents")}
        >
          <Lock aria-hidden="true" className="size-5" />
          Elternbereich
        </Button>
      </div>
    </main>
  );
}
