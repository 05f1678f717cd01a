import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { coreApi } from "../../../src/api/core";
import { PelloraApiError } from "../../../src/api/errors";
import { AuditLogPage } from "../../../src/features/system/AuditLogPage";
import { HardwarePage } from "../../../src/features/system/HardwarePage";
import { SystemLogsPage } from "../../../src/features/system/SystemLogsPage";
import { SystemPage } from "../../../src/features/system/SystemPage";
import { startOfZonedDay } from "../../../src/lib/zonedTime";
import { renderRoute, signIn } from "../renderRoute";

vi.setConfig({ testTimeout: 20_000 });

const health = {
  data: {
    status: "READY",
    service: "pellora-server",
    database: { status: "OK", journalMode: "wal", foreignKeys: true, busyTimeout: 5000, migrationsOk: true },
  },
};

function withPermissions(permissions: string[]) {
  vi.spyOn(coreApi, "listUsers").mockResolvedValue([{ id: "user-anna", permissions } as never]);
}

beforeEach(() => {
  signIn("user-anna", "PARENT");
  vi.spyOn(coreApi, "health").mockResolvedValue(health as never);
  vi.spyOn(coreApi, "listBackups").mockResolvedValue([]);
  vi.spyOn(coreApi, "getUpdateState").mockResolvedValue({
    configured: true,
    updateAvailable: true,
    currentVersion: "1.4.2",
    latestVersion: "1.5.0",
    restartRequired: false,
  });
  vi.spyOn(coreApi, "getUpdateInstallStatus").mockResolvedValue({
    phase: "idle",
    phaseText: "",
    targetVersion: null,
    restartRequired: false,
    error: null,
  });
});
afterEach(() => {
  cleanup();
  signIn(null, null);
  vi.useRealTimers();
});

const openSystem = () => renderRoute("/parent/settings/system", <SystemPage />, "/parent/settings/system");
const row = (card: string, label: string) =>
  within(screen.getByTestId(card)).getByText(label, { selector: "dt" }).nextElementSibling?.textContent;

describe("system page", () => {
  it("with admin only: diagnostics, update and backups, but no power card", async () => {
    withPermissions(["admin"]);
    const diagnostics = vi.spyOn(coreApi, "systemDiagnostics").mockResolvedValue({
      failedSyncCount: 2,
      events: {
        bus: {
          recent: Array.from({ length: 8 }, (_, i) => ({
            name: `event.${i}`,
            receivedAt: "2026-03-02T10:00:00Z",
            payloadSummary: "{}",
          })),
        },
      },
    });
    openSystem();
    await screen.findByTestId("system-backup-card");
    await waitFor(() => expect(row("system-diagnose-card", "Failed Sync")).toBe("2"));
    expect(diagnostics).toHaveBeenCalled();
    expect(screen.queryByTestId("runtime-power-card")).toBeNull();
    expect(within(screen.getByTestId("system-recent-events")).getAllByRole("listitem")).toHaveLength(5);
    expect(screen.getByTestId("system-retry-sync-button")).toBeTruthy();
    expect(await screen.findByTestId("system-update-install-button")).toBeTruthy();
  });

  it("with the restart right only: the card 'Neustart' with its button alone, no diagnostics query", async () => {
    withPermissions(["admin.runtimeRestart"]);
    const diagnostics = vi.spyOn(coreApi, "systemDiagnostics");
    const restart = vi.spyOn(coreApi, "restartSystem").mockResolvedValue({ accepted: true });
    openSystem();
    const card = await screen.findByTestId("runtime-power-card");
    expect(within(card).getByRole("heading").textContent).toBe("Neustart");
    expect(within(card).getByText("Starte den Server-Prozess neu.")).toBeTruthy();
    expect(screen.queryByTestId("runtime-shutdown-button")).toBeNull();
    expect(row("system-diagnose-card", "Online")).toBe("ONLINE");
    expect(row("system-diagnose-card", "Pending Sync")).toBe("0");
    expect(row("system-diagnose-card", "Letzter Fehler")).toBe("-");
    expect(screen.queryByTestId("system-backup-card")).toBeNull();
    expect(row("system-update-card", "Aktuell")).toBe("-");
    expect(within(screen.getByTestId("system-update-card")).queryByRole("button")).toBeNull();
    fireEvent.click(screen.getByTestId("system-restart-button"));
    await waitFor(() => expect(screen.getByTestId("system-restart-button").textContent).toBe("Neustart eingeleitet …"));
    expect((screen.getByTestId("system-restart-button") as HTMLButtonElement).disabled).toBe(true);
    expect(restart).toHaveBeenCalledWith("token-user-anna");
    expect(diagnostics).not.toHaveBeenCalled();
  });

  it("a restart without a supervisor says so in German, with the core's code on a details line", async () => {
    withPermissions(["admin.runtimeRestart"]);
    vi.spyOn(coreApi, "restartSystem").mockRejectedValue(
      new PelloraApiError(
        "RUNTIME_SUPERVISOR_NOT_AVAILABLE: Kein Supervisor.",
        409,
        "RUNTIME_SUPERVISOR_NOT_AVAILABLE",
        null,
      ),
    );
    openSystem();
    fireEvent.click(await screen.findByTestId("system-restart-button"));
    expect((await screen.findByTestId("system-restart-error")).textContent).toBe(
      "Die Anwendung läuft nicht unter dem Supervisor.",
    );
    expect(screen.getByTestId("system-restart-error-code").textContent).toBe(
      "Details: RUNTIME_SUPERVISOR_NOT_AVAILABLE",
    );
  });

  it("shutdown: four characters enable the confirm, a refusal keeps the dialog and the PIN, cancel clears it", async () => {
    withPermissions(["admin.runtimeShutdown"]);
    const shutdown = vi
      .spyOn(coreApi, "shutdownSystem")
      .mockRejectedValueOnce(new Error("RUNTIME_SHUTDOWN_PIN_INVALID: Die PIN ist falsch."))
      .mockResolvedValueOnce({ accepted: true });
    openSystem();
    fireEvent.click(await screen.findByTestId("runtime-shutdown-button"));
    const input = screen.getByTestId("runtime-shutdown-pin-input") as HTMLInputElement;
    const confirm = () => screen.getByTestId("runtime-shutdown-confirm-button") as HTMLButtonElement;
    fireEvent.change(input, { target: { value: "123" } });
    expect(confirm().disabled).toBe(true);
    fireEvent.change(input, { target: { value: "1235" } });
    expect(confirm().disabled).toBe(false);
    fireEvent.click(confirm());
    await waitFor(() => expect(screen.getByTestId("runtime-shutdown-error").textContent).toBe("PIN falsch."));
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect((screen.getByTestId("runtime-shutdown-pin-input") as HTMLInputElement).value).toBe("1235");

    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Abbrechen" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(screen.getByTestId("runtime-shutdown-button"));
    expect((screen.getByTestId("runtime-shutdown-pin-input") as HTMLInputElement).value).toBe("");
    fireEvent.change(screen.getByTestId("runtime-shutdown-pin-input"), { target: { value: "1234" } });
    fireEvent.click(confirm());
    await waitFor(() =>
      expect(screen.getByTestId("runtime-shutdown-button").textContent).toBe("Beenden eingeleitet …"),
    );
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(shutdown.mock.calls).toEqual([
      ["1235", "token-user-anna"],
      ["1234", "token-user-anna"],
    ]);
  });

  it("outside the shell the shell's checks are disabled and the runtime rows show '-'", async () => {
    withPermissions(["admin"]);
    vi.spyOn(coreApi, "systemDiagnostics").mockResolvedValue({});
    openSystem();
    const card = await screen.findByTestId("system-runtime-card");
    expect((within(card).getByRole("button", { name: "Prüfen" }) as HTMLButtonElement).disabled).toBe(true);
    expect(row("system-runtime-card", "Launcher")).toBe("-");
    expect(screen.getByTestId("system-runtime-unavailable").textContent).toContain("Nur im Kiosk-Fenster verfügbar");
  });
});

describe("update and backup cards", () => {
  const status = (phase: string, patch: object = {}) => ({
    phase,
    phaseText: "",
    targetVersion: "1.5.0",
    restartRequired: false,
    error: null,
    ...patch,
  });

  it("polls every second while a step runs and stops at 'staged', which offers the restart only", async () => {
    withPermissions(["admin"]);
    vi.spyOn(coreApi, "systemDiagnostics").mockResolvedValue({});
    const read = vi
      .spyOn(coreApi, "getUpdateInstallStatus")
      .mockResolvedValueOnce(status("download", { phaseText: "Version 1.5.0 wird heruntergeladen (30 %)" }))
      .mockResolvedValueOnce(status("verify", { phaseText: "" }))
      .mockResolvedValue(status("staged", { restartRequired: true }));
    openSystem();
    await screen.findByText("Version 1.5.0 wird heruntergeladen (30 %)");
    await screen.findByText("Update wird vorbereitet", {}, { timeout: 3000 });
    await screen.findByText("Version 1.5.0 wurde bereitgestellt. Neustart erforderlich.", {}, { timeout: 3000 });
    expect(screen.queryByTestId("system-update-install-button")).toBeNull();
    expect(screen.getByTestId("system-update-restart-button")).toBeTruthy();
    const calls = read.mock.calls.length;
    await act(() => new Promise((r) => setTimeout(r, 1500)));
    expect(read.mock.calls.length).toBe(calls);
  });

  it.each([
    [status("failed"), "Update konnte nicht installiert werden."],
    [status("failed", { error: "Signatur ungültig" }), "Signatur ungültig"],
  ])("a failed install %j shows %s", async (answer, line) => {
    withPermissions(["admin.update"]);
    vi.spyOn(coreApi, "getUpdateInstallStatus").mockResolvedValue(answer);
    openSystem();
    expect((await screen.findByRole("alert")).textContent).toBe(line);
  });

  it("without a configured source: 'Nicht konfiguriert', the amber line and no install button", async () => {
    withPermissions(["admin.update"]);
    vi.spyOn(coreApi, "getUpdateState").mockResolvedValue({
      configured: false,
      updateAvailable: false,
      currentVersion: "1.4.2",
      latestVersion: null,
      restartRequired: false,
    });
    openSystem();
    await screen.findByText("Update-Konfiguration fehlt.");
    expect(row("system-update-card", "Status")).toBe("Nicht konfiguriert");
    expect(screen.queryByTestId("system-update-install-button")).toBeNull();
  });

  it("'Wiederherstellen' restores that row's backup at once, with its path, and reads every query anew", async () => {
    withPermissions(["admin.backup"]);
    const listed = vi.spyOn(coreApi, "listBackups").mockResolvedValue([
      { fileName: "b1.json", filePath: "backups/b1.json", createdAt: "2026-03-02T10:00:00Z" },
      { fileName: "b2.json", filePath: "backups/b2.json", createdAt: "2026-03-03T10:00:00Z" },
    ]);
    let finish: (answer: { fileName: string }) => void = () => {};
    const restore = vi
      .spyOn(coreApi, "restoreBackup")
      .mockImplementation(() => new Promise((resolve) => (finish = resolve)));
    openSystem();
    await screen.findByText("b2.json");
    const buttons = () => screen.getAllByRole<HTMLButtonElement>("button", { name: "Wiederherstellen" });
    fireEvent.click(buttons()[1]!);
    await waitFor(() => expect(restore.mock.calls).toEqual([["backups/b2.json", "token-user-anna"]]));
    expect(screen.queryByRole("dialog")).toBeNull();
    // While it runs no other restore can start.
    await waitFor(() => expect(buttons().map((b) => b.disabled)).toEqual([true, true]));
    const reads = listed.mock.calls.length;
    act(() => finish({ fileName: "b2.json" }));
    await screen.findByText("b2.json wurde wiederhergestellt.");
    await waitFor(() => expect(listed.mock.calls.length).toBeGreaterThan(reads));
    expect(buttons().map((b) => b.disabled)).toEqual([false, false]);
  });
});

describe("the PIN of a grave step", () => {
  it.each([
    {
      step: "shutdown",
      permissions: ["admin.runtimeShutdown"],
      open: () => screen.findByTestId("runtime-shutdown-button"),
      ids: { input: "runtime-shutdown-pin-input", confirm: "runtime-shutdown-confirm-button" },
      call: () => vi.spyOn(coreApi, "shutdownSystem").mockResolvedValue({ accepted: true }),
    },
  ])("$step: reaches the call but is kept nowhere in the query client", async ({ permissions, open, ids, call }) => {
    withPermissions(permissions);
    vi.spyOn(coreApi, "listBackups").mockResolvedValue([
      { fileName: "b1.json", filePath: "backups/b1.json", createdAt: "2026-03-02T10:00:00Z" },
    ]);
    const spy = call();
    const view = openSystem();
    fireEvent.click(await open());
    fireEvent.change(screen.getByTestId(ids.input), { target: { value: "9876" } });
    fireEvent.click(screen.getByTestId(ids.confirm));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(JSON.stringify(spy.mock.calls)).toContain("9876");
    const kept = view.queryClient
      .getMutationCache()
      .getAll()
      .map((m) => JSON.stringify({ variables: m.state.variables, context: m.state.context }));
    expect(kept.length).toBeGreaterThan(0);
    expect(kept.join()).not.toContain("9876");
  });
});

describe("log and audit pages", () => {
  const emptyPage = { data: [], meta: { count: 0, nextCursor: null } };

  it("sends one request 300 ms after the last key of the search, and none for blanks", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const list = vi.spyOn(coreApi, "listSystemLogs").mockResolvedValue(emptyPage);
    renderRoute("/parent/settings/logs", <SystemLogsPage />, "/parent/settings/logs");
    await screen.findByText("Keine Logs gefunden.");
    expect(list).toHaveBeenCalledTimes(1);
    const first = list.mock.calls[0]![0];
    expect(Object.keys(first).sort()).toEqual(["from", "limit"]);
    expect(first.from).toBe(startOfZonedDay(new Date()).toISOString());

    const search = screen.getByTestId("logs-search-input");
    for (const typed of ["k", "ka", "kam"]) {
      fireEvent.change(search, { target: { value: typed } });
      await act(() => vi.advanceTimersByTimeAsync(100));
    }
    expect(list).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(300));
    await waitFor(() => expect(list).toHaveBeenCalledTimes(2));
    expect(list.mock.calls[1]![0]).toMatchObject({ query: "kam", limit: 200 });

    fireEvent.change(search, { target: { value: "   " } });
    await act(() => vi.advanceTimersByTimeAsync(400));
    // Back to the first filter, which the cache still holds as fresh.
    expect(list.mock.calls.every(([f]) => f.query === undefined || f.query === "kam")).toBe(true);
  });

  it.each(["1H", "7D", "TODAY", "ALL"])(
    "range %s: a blank added to or taken from the search keeps the filter and the pages loaded",
    async (range) => {
      vi.useFakeTimers({ shouldAdvanceTime: true });
      const list = vi.spyOn(coreApi, "listSystemLogs").mockImplementation(async (filter) => ({
        data: [
          {
            id: filter.cursor ? "second" : "first",
            timestamp: "2026-03-02T10:00:00+00:00",
            component: "core",
            stream: "stdout",
            severity: "info",
            message: `Kamera ${filter.cursor ? "zwei" : "eins"}`,
            fields: {},
            runtimeInstanceId: null,
            pid: null,
          },
        ],
        meta: { count: 1, nextCursor: filter.cursor ? null : "c2" },
      }));
      renderRoute("/parent/settings/logs", <SystemLogsPage />, "/parent/settings/logs");
      fireEvent.change(await screen.findByTestId("logs-range-select"), { target: { value: range } });
      const search = screen.getByTestId("logs-search-input");
      fireEvent.change(search, { target: { value: "kam" } });
      await act(() => vi.advanceTimersByTimeAsync(300));
      await waitFor(() => expect(list.mock.calls.at(-1)![0]).toMatchObject({ query: "kam" }));
      fireEvent.click(await screen.findByTestId("logs-more-button"));
      await waitFor(() => expect(screen.getAllByTestId("log-record")).toHaveLength(2));
      const calls = list.mock.calls.length;

      for (const typed of ["kam ", "  kam ", " kam", "kam"]) {
        fireEvent.change(search, { target: { value: typed } });
        await act(() => vi.advanceTimersByTimeAsync(400));
        expect(screen.getAllByTestId("log-record").map((r) => r.textContent)).toEqual([
          expect.stringContaining("Kamera eins"),
          expect.stringContaining("Kamera zwei"),
        ]);
      }
      expect(list).toHaveBeenCalledTimes(calls);
    },
  );

  it("shows a record's fields only when there are any, and its pid only when it has one", async () => {
    vi.spyOn(coreApi, "listSystemLogs").mockResolvedValue({
      data: [
        {
          id: "a",
          timestamp: "2026-03-02T10:00:00+00:00",
          component: "core",
          stream: "file",
          severity: "info",
          message: "<b>fett</b>",
          fields: {},
          runtimeInstanceId: null,
          pid: null,
        },
        {
          id: "b",
          timestamp: "2026-03-02T10:00:00+00:00",
          component: "core",
          stream: "stdout",
          severity: "warn",
          message: "mit Feldern",
          fields: { port: 1 },
          runtimeInstanceId: null,
          pid: 9,
        },
      ],
      meta: { count: 2, nextCursor: null },
    });
    const { container } = renderRoute("/parent/settings/logs", <SystemLogsPage />, "/parent/settings/logs");
    const records = await screen.findAllByTestId("log-record");
    expect(records[0]!.querySelector("pre")).toBeNull();
    expect(records[0]!.textContent).not.toContain("PID");
    expect(screen.getByText("<b>fett</b>")).toBeTruthy();
    expect(container.querySelector("b")).toBeNull();
    expect(records[1]!.querySelector("pre")!.textContent).toBe('{\n  "port": 1\n}');
    expect(records[1]!.textContent).toContain("PID 9");
    expect(screen.queryByTestId("logs-more-button")).toBeNull();
  });

  it("a long message, its fields and an audit entry's details are drawn whole", async () => {
    withPermissions(["admin"]);
    const long = (word: string) => `${word} `.repeat(2_000) + "Ende";
    vi.spyOn(coreApi, "listSystemLogs").mockResolvedValue({
      data: [
        {
          id: "a",
          timestamp: "2026-03-02T10:00:00+00:00",
          component: "core",
          stream: "file",
          severity: "info",
          message: long("Kamera"),
          fields: { trace: long("Stapel") },
          runtimeInstanceId: null,
          pid: null,
        },
      ],
      meta: { count: 1, nextCursor: null },
    });
    vi.spyOn(coreApi, "listAuditLogs").mockResolvedValue({
      data: [
        {
          id: "e1",
          familyId: "f",
          actorUserId: null,
          actorDisplayName: null,
          action: "NOTE_CREATED",
          entityType: "NOTE_BOARD_ITEM",
          entityId: "n1",
          metadata: { title: long("Einkauf") },
          createdAt: "2026-03-02T10:00:00+00:00",
        },
      ],
      meta: { count: 1, nextCursor: null },
    });
    renderRoute("/parent/settings/logs", <SystemLogsPage />, "/parent/settings/logs");
    const message = await screen.findByTestId("log-message");
    const fields = screen.getByTestId("log-fields");
    expect(message.textContent).toBe(long("Kamera"));
    expect(fields.textContent).toBe(JSON.stringify({ trace: long("Stapel") }, null, 2));
    cleanup();
    renderRoute("/parents/audit", <AuditLogPage />, "/parents/audit");
    const detail = await screen.findByTestId("audit-entry-detail");
    expect(detail.textContent).toBe(long("Einkauf"));
  });

  it("the audit page asks for seven days, 50 entries, and 'System' as the person sends SYSTEM", async () => {
    withPermissions(["admin"]);
    const list = vi.spyOn(coreApi, "listAuditLogs").mockResolvedValue(emptyPage);
    renderRoute("/parents/audit", <AuditLogPage />, "/parents/audit");
    await screen.findByText("Keine Aktivitäten gefunden.");
    const first = list.mock.calls[0]![0];
    expect(Object.keys(first).sort()).toEqual(["from", "limit"]);
    expect(first.limit).toBe(50);
    const days = (Date.now() - Date.parse(first.from!)) / 86_400_000;
    expect(days).toBeGreaterThan(6.9);
    expect(days).toBeLessThan(7.1);
    fireEvent.change(screen.getByTestId("audit-person-select"), { target: { value: "SYSTEM" } });
    await waitFor(() => expect(list.mock.calls.at(-1)![0]).toMatchObject({ actorUserId: "SYSTEM", limit: 50 }));
  });
});

describe("hardware page", () => {
  it("shows the fallbacks before the first status, and a switch sends only its own field", async () => {
    let answer: (value: never) => void = () => undefined;
    vi.spyOn(coreApi, "getVisionStatus").mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const update = vi.spyOn(coreApi, "updateVisionSettings").mockResolvedValue({} as never);
    renderRoute("/parent/settings/hardware", <HardwarePage />, "/parent/settings/hardware");
    await screen.findByTestId("hardware-page");
    const values = (card: string) => [...screen.getByTestId(card).querySelectorAll("dd")].map((dd) => dd.textContent);
    expect(values("hardware-camera-card")).toEqual(["Nicht verbunden", "UNKNOWN", "OFF", "Nicht verbunden", "Auto"]);
    expect(values("hardware-display-card")).toEqual(["Nicht verfügbar", "Nein", "Nein"]);
    expect(values("hardware-state-card")).toEqual(["AWAKE", "Ruhig", "-", "Nie", "none", "Nie"]);
    const switches = screen.getAllByRole("switch") as HTMLInputElement[];
    expect(switches.map((s) => s.checked)).toEqual([true, true, true, true, true]);

    const face = screen.getByTestId("hardware-switch-faceRecognitionEnabled");
    fireEvent.click(face);
    fireEvent.click(face);
    await waitFor(() => expect(update).toHaveBeenCalledTimes(2));
    // The switch shows the stored value until the status reports the change: both presses send false.
    expect(update.mock.calls).toEqual([
      [{ faceRecognitionEnabled: false }, "token-user-anna"],
      [{ faceRecognitionEnabled: false }, "token-user-anna"],
    ]);
    answer(undefined as never);
  });
});
