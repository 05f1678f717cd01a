// The Google connection's addresses and opener, the connect panel's states, and the calendar
// texts and rights of the calendar administration.
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { eventTimeText, viewPeriod } from "../../../src/features/calendar/manage/calendarPeriods";
import {
  accessList,
  accessMapOf,
  needsReconnect,
  syncErrorText,
  syncLabel,
  toggleAccess,
} from "../../../src/features/calendar/manage/calendarTexts";
import {
  GoogleConnectPanel,
  type GoogleConnectPanelProps,
} from "../../../src/features/calendar/manage/GoogleConnectPanel";
import {
  googleRedirectUri,
  isOpenableSignInUrl,
  openExternalUrl,
  UNSAFE_SIGN_IN_MESSAGE,
} from "../../../src/features/calendar/manage/googleLinks";
import { zonedDate } from "../../../src/lib/zonedTime";

afterEach(() => {
  cleanup();
  delete window.__PELLORA__;
});

describe("callback address", () => {
  it.each([
    ["http://127.0.0.1:4317/api/v1", null, "http://127.0.0.1:4317/api/v1/calendar/google/callback"],
    ["http://127.0.0.1:4317/api/v1/", null, "http://127.0.0.1:4317/api/v1/calendar/google/callback"],
    ["HTTPS://core.local/api/v1", null, "https://core.local/api/v1/calendar/google/callback"],
    ["/api/v1", "http://localhost:5000", "http://localhost:5000/api/v1/calendar/google/callback"],
    ["api/v1", "http://localhost:5000", "http://localhost:5000/api/v1/calendar/google/callback"],
    ["/api/v1", null, "http://localhost/api/v1/calendar/google/callback"],
  ])("%s on %s", (base, origin, expected) => {
    expect(googleRedirectUri(base, origin)).toBe(expected);
  });
});

describe("opening the sign-in address", () => {
  it.each([
    ["https://accounts.google.com/o/oauth2/v2/auth?x=1", true],
    ["http://127.0.0.1:4317/fake-google/auth?state=a", true],
    ["http://localhost:4317/fake-google/auth", true],
    ["http://[::1]:4317/fake-google/auth", true],
    ["http://accounts.google.com/o/oauth2/v2/auth", false],
    ["http://127.0.0.1.evil.example/", false],
    ["https://user:secret@accounts.google.com/", false],
    ["javascript:alert(1)", false],
    ["file:///etc/passwd", false],
    ["data:text/html,<b>x</b>", false],
    ["/relative/path", false],
  ])("%s may be opened: %s", (url, ok) => {
    expect(isOpenableSignInUrl(url)).toBe(ok);
  });

  it("opens a new tab in a browser, the system browser through the shell in the kiosk, nothing unsafe", async () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    await openExternalUrl("https://accounts.google.com/a");
    expect(open).toHaveBeenCalledWith("https://accounts.google.com/a", "_blank", "noreferrer");

    const invoke = vi.fn().mockResolvedValue(null);
    window.__PELLORA__ = { invoke };
    await openExternalUrl("https://accounts.google.com/b");
    expect(invoke).toHaveBeenCalledWith("plugin:opener|open_url", { url: "https://accounts.google.com/b" });

    await expect(openExternalUrl("http://evil.example/")).rejects.toThrow(UNSAFE_SIGN_IN_MESSAGE);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(open).toHaveBeenCalledTimes(1);
  });
});

describe("connect panel", () => {
  const props = (patch: Partial<GoogleConnectPanelProps> = {}): GoogleConnectPanelProps => ({
    redirectUri: "http://127.0.0.1/api/v1/calendar/google/callback",
    authUrl: "https://accounts.google.com/x",
    isWaitingForCallback: true,
    code: "",
    accountId: "",
    calendars: [],
    selectedCalendarId: "",
    isLoadingUrl: false,
    isConnecting: false,
    hasError: false,
    errorMessage: null,
    onCreateAuthUrl: vi.fn(),
    onOpenAuthUrl: vi.fn(),
    onCodeChange: vi.fn(),
    onConnect: vi.fn(),
    onSelectedCalendarChange: vi.fn(),
    ...patch,
  });

  it("hides the address buttons while a code is typed", () => {
    const { rerender } = render(<GoogleConnectPanel {...props()} />);
    expect(screen.getByRole("button", { name: "Google öffnen" })).toBeTruthy();
    expect(screen.getByText("Warte auf Google-Callback im lokalen Core.")).toBeTruthy();
    rerender(<GoogleConnectPanel {...props({ code: "4/abc" })} />);
    expect(screen.queryByRole("button", { name: "Google-URL erzeugen" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Google öffnen" })).toBeNull();
    rerender(<GoogleConnectPanel {...props({ code: "  " })} />);
    expect(screen.getByRole("button", { name: "Google-URL erzeugen" })).toBeTruthy();
  });

  it.each([
    [
      null,
      "Google-Flow konnte nicht abgeschlossen werden. Prüfe `.env`, Redirect URI und Google Cloud OAuth-Konfiguration.",
    ],
    ["access_denied", "Google-Flow konnte nicht abgeschlossen werden. Details: access_denied"],
  ])("names the failure %s", (errorMessage, text) => {
    render(<GoogleConnectPanel {...props({ hasError: true, errorMessage })} />);
    expect(screen.getByRole("alert").textContent).toBe(text);
  });

  it("offers the account's calendars once connected, read-only ones marked", () => {
    const onSelectedCalendarChange = vi.fn();
    render(
      <GoogleConnectPanel
        {...props({
          accountId: "acc",
          selectedCalendarId: "a",
          onSelectedCalendarChange,
          calendars: [
            { id: "a", name: "Familie", color: null, readOnly: false, provider: "GOOGLE" },
            { id: "b", name: "Feiertage", color: null, readOnly: true, provider: "GOOGLE" },
          ],
        })}
      />,
    );
    const select = screen.getByTestId("google-calendar-select") as HTMLSelectElement;
    expect([...select.options].map((o) => o.textContent)).toEqual(["Familie", "Feiertage (Read-only)"]);
    fireEvent.change(select, { target: { value: "b" } });
    expect(onSelectedCalendarChange).toHaveBeenCalledWith("b");
  });
});

describe("calendar texts and rights", () => {
  it.each([
    ["SYNCED", "Synchronisiert"],
    ["PENDING_UPDATE", "Änderungen ausstehend"],
    ["CONFLICT", "Konflikt"],
    ["ERROR", "Fehler"],
    ["SOMETHING", "Fehler"],
  ])("sync state %s reads %s", (status, text) => {
    expect(syncLabel(status)).toBe(text);
  });

  it("writes the sync error with and without a message, and knows when to reconnect", () => {
    const at = "2026-03-10T08:05:00Z";
    expect(syncErrorText({ category: "AUTH_ERROR", message: "abgelaufen", at })).toMatch(
      /^Sync-Fehler \(AUTH_ERROR\) am .*10\.03\.2026.*: abgelaufen$/,
    );
    expect(syncErrorText({ category: "NETWORK", message: null, at })).not.toContain(":  ");
    expect(needsReconnect({ accountStatus: "AUTH_REQUIRED", lastSyncError: null })).toBe(true);
    expect(
      needsReconnect({ accountStatus: "CONNECTED", lastSyncError: { category: "AUTH_ERROR", message: null, at } }),
    ).toBe(true);
    expect(needsReconnect({ accountStatus: "CONNECTED", lastSyncError: null })).toBe(false);
  });

  it("sends only people with a right, in the order they were loaded or first touched", () => {
    let map = accessMapOf([
      { userId: "mia", canView: true, canCreate: false, canEdit: true, canDelete: false },
      { userId: "tom", canView: true, canCreate: false, canEdit: false, canDelete: false },
    ]);
    map = toggleAccess(map, "ben", "canCreate");
    map = toggleAccess(map, "tom", "canView");
    map = toggleAccess(map, "mia", "canEdit");
    expect(accessList(map)).toEqual([
      { userId: "mia", canView: true, canCreate: false, canEdit: false, canDelete: false },
      { userId: "ben", canView: false, canCreate: true, canEdit: false, canDelete: false },
    ]);
  });
});

describe("calendar detail periods and times", () => {
  it.each([
    ["DAY", zonedDate(2026, 2, 4, 15), zonedDate(2026, 2, 4), zonedDate(2026, 2, 5)],
    ["WEEK", zonedDate(2026, 2, 4, 15), zonedDate(2026, 2, 2), zonedDate(2026, 2, 9)],
    ["MONTH", zonedDate(2026, 2, 20), zonedDate(2026, 1, 23), zonedDate(2026, 3, 6)],
    ["YEAR", zonedDate(2026, 2, 20), zonedDate(2026, 1, 23), zonedDate(2026, 3, 6)],
  ] as const)("%s around %s", (mode, date, from, nextMidnight) => {
    expect(viewPeriod(mode, date)).toEqual({ from, to: new Date(nextMidnight.getTime() - 1) });
  });

  it.each([
    [{ startAt: "2026-03-04T09:00:00Z", endAt: "2026-03-04T10:30:00Z", allDay: false }, "04.03.2026 10:00"],
    [
      { startAt: "2026-03-04T19:00:00Z", endAt: "2026-03-05T00:30:00Z", allDay: false },
      "04.03.2026 20:00 - 05.03.2026 01:30",
    ],
    [{ startAt: "2026-03-04T00:00:00Z", endAt: "2026-03-05T00:00:00Z", allDay: true }, "04.03.2026"],
    [{ startAt: "2026-03-06T00:00:00Z", endAt: "2026-03-09T00:00:00Z", allDay: true }, "06.03.2026 - 08.03.2026"],
  ])("%j reads %s", (event, text) => {
    expect(eventTimeText(event)).toBe(text);
  });
});
