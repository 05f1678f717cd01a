import type { HealthStatus } from "@pellora/contracts";
import { renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { canOpenAdminArea } from "../../../src/features/auth/adminAccess";
import {
  describeConnectivity,
  familyClock,
  sortProfiles,
  statusRows,
  withStartupTimeout,
} from "../../../src/features/home/homeRules";
import { useMidnightTurnover } from "../../../src/features/home/useHomeTimers";

afterEach(() => {
  vi.useRealTimers();
});

const health = (over: Partial<HealthStatus> = {}): HealthStatus => ({
  status: "READY",
  service: "pellora-server",
  database: { status: "OK", journalMode: "wal", foreignKeys: true, busyTimeout: 5000, migrationsOk: true },
  sync: { status: "OK", pendingSyncCount: 0, failedSyncCount: 0, connectivity: "ONLINE" },
  timestamp: "2026-03-02T07:05:00.000Z",
  ...over,
});

describe("describeConnectivity", () => {
  it.each([
    ["ONLINE", 0, true, "Core nicht erreichbar"],
    ["OFFLINE", 3, false, "Offline"],
    ["DEGRADED", 3, false, "Synchronisierung gestört"],
    ["ONLINE", 3, false, "Synchronisierung ausstehend"],
    ["ONLINE", undefined, false, "Core verbunden"],
    [undefined, undefined, false, "Core verbunden"],
  ] as const)("%s with %s waiting, failed %s: %s", (connectivity, pending, failed, text) => {
    expect(describeConnectivity(connectivity, pending, failed)).toBe(text);
  });
});

describe("canOpenAdminArea", () => {
  it.each([
    ["PARENT", ["task.create"], true],
    ["PARENT", ["admin"], true],
    ["PARENT", ["admin.backup"], true],
    ["PARENT", ["profile.manage"], true],
    ["PARENT", ["profile.pin.change"], false],
    ["PARENT", ["task.verify"], false],
    ["CHILD", ["admin"], false],
  ] as const)("%s holding %j: %s", (role, permissions, allowed) => {
    expect(canOpenAdminArea({ role, permissions: [...permissions] })).toBe(allowed);
  });
});

describe("tile order", () => {
  it("ignores case and accents, for German", () => {
    const names = ["Zoe", "ben", "Ärne", "anna", "Otto", "Öle", "Bea"];
    expect(sortProfiles(names.map((displayName) => ({ displayName }))).map((p) => p.displayName)).toEqual([
      "anna",
      "Ärne",
      "Bea",
      "ben",
      "Öle",
      "Otto",
      "Zoe",
    ]);
  });
});

describe("status rows", () => {
  const values = (h: HealthStatus | undefined, failed: boolean) =>
    Object.fromEntries(statusRows(h, failed).map((r) => [r.label, [r.value, r.fine]]));

  it("reads a healthy core without vision", () => {
    expect(values(health(), false)).toEqual({
      Core: ["READY", true],
      Datenbank: ["OK", true],
      "Letzter Sync": [expect.stringMatching(/^02\.03\., \d\d:05$/), true],
      Kamera: ["Vision nicht verbunden", false],
    });
  });

  it.each([
    [true, true, "Kamera verbunden", true],
    [true, false, "Vision verbunden, Kamera aus", false],
    [false, false, "Vision nicht verbunden", false],
  ])("vision connected %s, camera %s: %s", (serviceConnected, cameraConnected, text, fine) => {
    const vision = { serviceConnected, cameraConnected, status: "READY", mode: "OFF", lastSeenAt: null } as const;
    expect(values(health({ vision }), false).Kamera).toEqual([text, fine]);
  });

  it("marks a failed request and a core without answer", () => {
    expect(values(health({ status: "DEGRADED" }), true)).toMatchObject({
      Core: ["Nicht erreichbar", false],
      "Letzter Sync": [expect.any(String), false],
      Kamera: ["Unbekannt", false],
    });
    expect(values(undefined, true)).toEqual({
      Core: ["Nicht erreichbar", false],
      Datenbank: ["Unbekannt", false],
      "Letzter Sync": ["Noch nicht verfügbar", false],
      Kamera: ["Unbekannt", false],
    });
    expect(values(health({ timestamp: "gestern" }), false)["Letzter Sync"]).toEqual(["Unbekannt", true]);
  });
});

describe("withStartupTimeout", () => {
  it("fails with STARTUP_TIMEOUT after the limit and clears its timer either way", async () => {
    vi.useFakeTimers();
    const late = withStartupTimeout(new Promise(() => undefined), 10_000);
    const outcome = late.catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(9_999);
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toBe("STARTUP_TIMEOUT");
    expect(vi.getTimerCount()).toBe(0);

    expect(await withStartupTimeout(Promise.resolve("ja"), 10_000)).toBe("ja");
    await expect(withStartupTimeout(Promise.reject(new Error("weg")), 10_000)).rejects.toThrow("weg");
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("family clock", () => {
  it("formats in the family's zone and falls back to Berlin and German for unknown ones", () => {
    const at = new Date("2026-07-01T22:30:00Z");
    const berlin = familyClock("Europe/Berlin", "de-DE");
    expect(berlin.time.format(at)).toBe("00:30");
    expect(berlin.date.format(at)).toBe("Donnerstag, 02. Juli 2026");
    const york = familyClock("America/New_York", "en-US");
    expect(york.time.format(at)).toBe("18:30");
    const unknown = familyClock("Mars/Olympus", "");
    expect([unknown.zone, unknown.locale, unknown.time.format(at)]).toEqual(["Europe/Berlin", "de-DE", "00:30"]);
  });
});

describe("midnight turn-over", () => {
  // [zone, start (UTC), the next two family midnights (UTC)]
  it.each([
    ["Europe/Berlin", "2026-03-28T12:00:00Z", ["2026-03-28T23:00:00Z", "2026-03-29T22:00:00Z"]],
    ["Europe/Berlin", "2026-10-24T12:00:00Z", ["2026-10-24T22:00:00Z", "2026-10-25T23:00:00Z"]],
    ["America/New_York", "2026-03-07T12:00:00Z", ["2026-03-08T05:00:00Z", "2026-03-09T04:00:00Z"]],
    ["Asia/Tokyo", "2026-01-01T00:00:00Z", ["2026-01-01T15:00:00Z", "2026-01-02T15:00:00Z"]],
  ])("%s from %s turns over at each midnight, the day of the clock change included", async (zone, start, nights) => {
    vi.useFakeTimers({ now: new Date(start) });
    const fired: string[] = [];
    const { unmount } = renderHook(() => useMidnightTurnover(zone, () => fired.push(new Date().toISOString())));
    for (const night of nights) {
      await vi.advanceTimersByTimeAsync(new Date(night).getTime() - Date.now() + 999);
      expect(fired.length).toBeLessThan(nights.indexOf(night) + 1);
      await vi.advanceTimersByTimeAsync(1);
      expect(fired.at(-1)).toBe(new Date(new Date(night).getTime() + 1000).toISOString());
    }
    expect(fired).toHaveLength(2);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("arms nothing without a family", () => {
    vi.useFakeTimers();
    renderHook(() => useMidnightTurnover(null, () => undefined));
    expect(vi.getTimerCount()).toBe(0);
  });
});
