import type { FootballMatch, FootballMatchDay } from "@pellora/contracts";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { PelloraApiError } from "../../../src/api/errors";
import {
  addDays,
  asksBeforeRefresh,
  berlinToday,
  footLine,
  quotaText,
  refreshErrorText,
  statusLabel,
  teamInitials,
} from "../../../src/features/widgets/football.matches/footballRules";
import { widgetOf } from "./widgetFixtures";

const api = vi.hoisted(() => ({
  getFootballMatches: vi.fn(),
  refreshFootballMatches: vi.fn(),
}));
vi.mock("../../../src/api/core", () => ({
  coreApi: api,
  getCoreHttpUrl: () => "http://127.0.0.1:9/api/v1",
}));

const { FootballWidget } = await import("../../../src/features/widgets/football.matches/FootballWidget");

describe("football rules", () => {
  it.each([
    ["FC Nordhafen Süd", "FCN"],
    ["Eintracht Waldberg", "EW"],
    ["1. SC Talheim", "SCT"],
    ["1860", "186"],
    ["Ölberg", "O"],
    ["Weißenfels-Süd", "WS"],
    ["FC Straße", "FCS"],
    ["---", "?"],
    ["Rot-Weiß Am Kamp", "ROT"],
  ])("%s has the initials %s", (name, initials) => expect(teamInitials(name)).toBe(initials));

  it.each([
    ["SCHEDULED", null, "15:30"],
    ["LIVE", 67, "LIVE · 67'"],
    ["LIVE", null, "LIVE"],
    ["HALFTIME", 45, "HALBZEIT"],
    ["FINISHED", 90, "ENDE"],
    ["FINISHED_AFTER_EXTRA_TIME", 120, "N.V."],
    ["FINISHED_AFTER_PENALTIES", 120, "N.E."],
    ["POSTPONED", null, "VERSCHOBEN"],
    ["CANCELLED", null, "ABGESAGT"],
    ["SUSPENDED", 50, "UNTERBROCHEN"],
    ["INTERRUPTED", 50, "UNTERBROCHEN"],
    ["UNKNOWN", null, "UNBEKANNT"],
  ] as const)("status %s (%s minutes) reads %s", (status, elapsed, label) =>
    expect(statusLabel({ status, elapsed, kickoffAtUtc: "2026-12-14T14:30:00Z" })).toBe(label),
  );

  it("counts the days on the Berlin calendar, whatever the kiosk's own zone", () => {
    // 23:30 UTC on the 14th is already the 15th in Berlin.
    expect(berlinToday(new Date("2026-12-14T23:30:00Z"))).toBe("2026-12-15");
    expect(berlinToday(new Date("2026-06-14T21:59:00Z"))).toBe("2026-06-14");
    expect(addDays("2026-12-31", 1)).toBe("2027-01-01");
    expect(addDays("2026-03-01", -1)).toBe("2026-02-28");
  });

  it("builds the day from the date's parts where the engine writes a locale's date in another pattern", async () => {
    // WebKitGTK writes "en-CA" dates as "12/17/2026": every formatter here answers in that pattern.
    const Real = Intl.DateTimeFormat;
    vi.spyOn(Intl, "DateTimeFormat").mockImplementation(function (
      _locale?: string | string[],
      options?: Intl.DateTimeFormatOptions,
    ) {
      return new Real("en-US", options);
    } as unknown as typeof Intl.DateTimeFormat);
    vi.resetModules();
    const rules = await import("../../../src/features/widgets/football.matches/footballRules");
    expect(rules.berlinToday(new Date("2026-12-17T10:00:00Z"))).toBe("2026-12-17");
    expect(rules.addDays(rules.berlinToday(new Date("2026-12-17T23:30:00Z")), 1)).toBe("2026-12-19");
  });

  it.each([
    [20, true],
    [21, false],
    [null, false],
    [0, true],
  ])("with %s requests left a refresh asks first: %s", (remaining, asks) =>
    expect(asksBeforeRefresh({ ...meta(), quota: { limit: 100, remaining, used: 1 } })).toBe(asks),
  );

  it.each([
    [{ used: 37, limit: 100, remaining: 63 }, "37/100"],
    [{ used: 37, limit: null, remaining: null }, "37"],
    [{ used: null, limit: 100, remaining: null }, "–"],
  ])("quota %j reads %s", (quota, text) => expect(quotaText(quota)).toBe(text));

  it.each([
    ["FOOTBALL_QUOTA_EXHAUSTED", "API-Kontingent für heute ist aufgebraucht."],
    ["FOOTBALL_BACKOFF_ACTIVE", "API pausiert nach Limit-Fehler. Bitte später erneut versuchen."],
    ["FOOTBALL_PLAN_LIMIT", "Für dieses Datum im API-Plan nicht verfügbar."],
    ["FOOTBALL_API_ERROR", "API-Football ist gerade nicht erreichbar."],
    ["SOMETHING_ELSE", "Aktualisieren fehlgeschlagen."],
    [undefined, "Aktualisieren fehlgeschlagen."],
  ])("a refresh failing with %s says %s", (code, text) => expect(refreshErrorText(code)).toBe(text));

  it("writes the foot line in Berlin time with the trimmed venue", () => {
    expect(footLine(match(1, "2026-12-14T23:30:00Z", { venue: "  Arena " }))).toBe("Arena · 15.12.2026 · 00:30");
    expect(footLine(match(1, "2026-12-14T14:30:00Z", { venue: " " }))).toBe("Ort unbekannt · 14.12.2026 · 15:30");
  });
});

function meta(fields: Partial<FootballMatchDay["meta"]> = {}): FootballMatchDay["meta"] {
  return {
    cached: true,
    stale: false,
    fetchedAt: "2026-12-14T08:05:00Z",
    source: "CACHE",
    nextRefreshAt: null,
    warning: null,
    quota: { limit: 100, remaining: 63, used: 37 },
    ...fields,
  };
}

function match(id: number, kickoffAtUtc: string, fields: Partial<FootballMatch> = {}, league = 78): FootballMatch {
  const team = (teamId: number, name: string) => ({ id: teamId, name, logoUrl: null, winner: null });
  return {
    id,
    date: kickoffAtUtc.slice(0, 10),
    kickoffAtUtc,
    venue: "Stadion",
    status: "SCHEDULED",
    elapsed: null,
    league: { id: league, name: "Bundesliga", country: "Germany", season: 2026, round: "16. Spieltag", logoUrl: null },
    homeTeam: team(id * 10 + 1, `Heim ${id}`),
    awayTeam: team(id * 10 + 2, `Gast ${id}`),
    score: { home: null, away: null, halftime: null, extraTime: null, penalty: null },
    ...fields,
  };
}

describe("FootballWidget", () => {
  let queryClient: QueryClient;
  const today = berlinToday();
  const day = (date: string, matches: FootballMatch[], m = meta()): FootballMatchDay => ({ date, matches, meta: m });

  beforeEach(() => {
    queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    api.getFootballMatches.mockImplementation(async (date: string) => day(date, []));
  });
  afterEach(() => {
    cleanup();
    queryClient.clear();
  });

  const show = (
    settings: Record<string, unknown>,
    renderData: Record<string, unknown> | null = null,
    status = "READY",
  ) =>
    render(
      <QueryClientProvider client={queryClient}>
        <FootballWidget widget={widgetOf("football.matches", renderData, settings, { status: status as "READY" })} />
      </QueryClientProvider>,
    );
  const renderDataOf = (matches: FootballMatch[], m = meta()) => ({
    date: today,
    matches,
    availableLeagues: [],
    meta: m,
    generatedAt: "2026-12-14T08:00:00Z",
  });

  it("asks only for the configuration when the core lacks the football key", () => {
    show({}, null, "CONFIG_REQUIRED");
    expect(
      screen.getByText("API-Football ist auf dem Server nicht konfiguriert (PELLORA_API_FOOTBALL_KEY fehlt)."),
    ).toBeTruthy();
  });

  it("shows today's matches from the render data, team names as text, and filters by league", async () => {
    const live = match(1, `${today}T14:30:00Z`, {
      status: "LIVE",
      elapsed: 67,
      homeTeam: { id: 11, name: "<b>Heim</b>", logoUrl: null, winner: true },
      score: { home: 2, away: null, halftime: null, extraTime: null, penalty: null },
    });
    const cup = match(2, `${today}T19:45:00Z`, {}, 81);
    api.getFootballMatches.mockImplementation(async (date: string) => day(date, date === today ? [live, cup] : []));
    show({}, renderDataOf([live, cup]));
    const card = within(screen.getByTestId("football-match-1"));
    expect(card.getByText("LIVE · 67'")).toBeTruthy();
    expect(card.getByText("<b>Heim</b>").className).toContain("font-bold");
    expect(card.getByText("–")).toBeTruthy();
    expect(screen.getByTestId("football-footer").textContent).toBe("API 37/100 · Cache 09:05");
    fireEvent.click(screen.getByRole("button", { name: "DFB-Pokal" }));
    expect(screen.queryByTestId("football-match-1")).toBeNull();
    expect(screen.getByTestId("football-match-2")).toBeTruthy();
  });

  it("with one league has no league row; a failed logo becomes the club's initials", async () => {
    const m = match(3, `${today}T14:30:00Z`, {
      homeTeam: { id: 31, name: "FC Nordhafen Süd", logoUrl: null, winner: null },
    });
    show({ leagueIds: [78] }, renderDataOf([m]));
    expect(screen.queryByRole("button", { name: "Alle" })).toBeNull();
    const logo = screen.getByTestId("football-match-3").querySelector("img")!;
    expect(logo.getAttribute("src")).toBe("http://127.0.0.1:9/api/v1/football/logos/team/31");
    fireEvent.error(logo);
    expect(screen.getByTestId("team-initials-31").textContent).toBe("FCN");
  });

  it("tells why a day is empty", async () => {
    api.getFootballMatches.mockImplementation(async (date: string) => {
      if (date === addDays(today, -1)) throw new PelloraApiError("Plan", 403, "FOOTBALL_PLAN_LIMIT", null);
      if (date === addDays(today, 1)) throw new PelloraApiError("Kaputt", 502, "FOOTBALL_API_ERROR", null);
      return day(date, []);
    });
    show({});
    expect(await screen.findByText("Keine Spiele an diesem Tag.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Gestern" }));
    expect(await screen.findByText("Für dieses Datum im API-Plan nicht verfügbar.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Morgen" }));
    expect(await screen.findByText("Spiele konnten nicht geladen werden. Bitte später erneut versuchen.")).toBeTruthy();
  });

  it("in list mode shows the chosen days, latest kick-off first, and leaves empty days out", async () => {
    const early = match(4, `${today}T11:00:00Z`);
    const late = match(5, `${today}T19:00:00Z`);
    api.getFootballMatches.mockImplementation(async (date: string) => day(date, date === today ? [early, late] : []));
    show({ showDateToggle: false, visibleDates: ["TODAY", "YESTERDAY"] });
    await screen.findByTestId("football-match-5");
    const ids = screen.getAllByTestId(/^football-match-/).map((n) => n.getAttribute("data-testid"));
    expect(ids).toEqual(["football-match-5", "football-match-4"]);
    expect(screen.getByRole("heading", { name: "Heute" })).toBeTruthy();
    expect(screen.queryByRole("heading", { name: "Gestern" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Heute" })).toBeNull();
  });

  it("warns before a refresh when 20 requests are left, and stores the refreshed day", async () => {
    const low = meta({ quota: { limit: 100, remaining: 20, used: 80 } });
    api.getFootballMatches.mockImplementation(async (date: string) => day(date, [], low));
    api.refreshFootballMatches.mockResolvedValue(
      day(today, [match(6, `${today}T14:30:00Z`)], meta({ quota: { limit: 100, remaining: 19, used: 81 } })),
    );
    show({}, renderDataOf([], low));
    fireEvent.click(screen.getByRole("button", { name: "Aktualisieren" }));
    const dialog = await screen.findByRole("dialog");
    expect(dialog.textContent).toContain("Es sind nur noch 20 API-Anfragen übrig. Trotzdem aktualisieren?");
    expect(api.refreshFootballMatches).not.toHaveBeenCalled();
    fireEvent.click(within(dialog).getByRole("button", { name: "Aktualisieren" }));
    await screen.findByTestId("football-match-6");
    expect(api.refreshFootballMatches).toHaveBeenCalledWith(today);
    expect(screen.getByTestId("football-footer").textContent).toContain("API 81/100");
  });

  it("refreshes at once with more requests left and tells a failure by its code", async () => {
    api.refreshFootballMatches.mockRejectedValue(new PelloraApiError("Leer", 429, "FOOTBALL_QUOTA_EXHAUSTED", null));
    show({}, renderDataOf([], meta({ quota: { limit: 100, remaining: 21, used: 79 }, stale: true })));
    expect(screen.getByText("Daten möglicherweise veraltet")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Aktualisieren" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(await screen.findByText("API-Kontingent für heute ist aufgebraucht.")).toBeTruthy();
  });

  it("refetches a day every minute only while a match runs", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const running = match(7, `${today}T14:30:00Z`, { status: "HALFTIME" });
      let calls = 0;
      api.getFootballMatches.mockImplementation(async (date: string) => {
        if (date === today) calls += 1;
        return day(date, date === today && calls < 2 ? [running] : []);
      });
      show({}, renderDataOf([running]));
      await waitFor(() => expect(calls).toBe(1));
      await vi.advanceTimersByTimeAsync(60_000);
      await waitFor(() => expect(calls).toBe(2));
      await vi.advanceTimersByTimeAsync(180_000);
      expect(calls).toBe(2);
    } finally {
      vi.useRealTimers();
    }
  });
});
