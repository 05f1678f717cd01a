import type { TimetableCsvPreview, TimetableDetail, TimetableSummary } from "@pellora/contracts";
import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { coreApi } from "../../../src/api/core";
import { PelloraApiError } from "../../../src/api/errors";
import {
  CREATE_DRAFT_KEY,
  createDraft,
  DISCARDED_DRAFT_NOTICE,
  IMPORT_DRAFT_KEY,
  IMPORT_SETUP_KEY,
  importDraft,
  importSetup,
  writeDraft,
} from "../../../src/features/timetable/drafts";
import { TimetableEditorPage } from "../../../src/features/timetable/TimetableEditorPage";
import { TimetableImportPage } from "../../../src/features/timetable/TimetableImportPage";
import { TimetableListPage } from "../../../src/features/timetable/TimetableListPage";
import { toDateKey } from "../../../src/lib/dates";
import { renderRoute, signIn } from "../renderRoute";
import { entry, previewLesson, timetable, version } from "./timetableFixtures";

// Page tests render whole pages; on a busy machine the first one also pays for loading them.
vi.setConfig({ testTimeout: 20_000 });

const profiles = [
  { id: "user-mia", displayName: "Mia", role: "CHILD" as const, avatar: null, color: null, active: true, starTotal: 0 },
  { id: "user-tom", displayName: "Tom", role: "CHILD" as const, avatar: null, color: null, active: true, starTotal: 0 },
];
const mathe = entry({ id: "m1", position: 0, periodNumber: 1, startTime: "08:00", endTime: "08:45", subject: "Mathe" });

beforeEach(() => {
  signIn("user-anna", "PARENT", { "user-anna": ["admin"] });
  vi.spyOn(coreApi, "listProfiles").mockResolvedValue(profiles);
  vi.spyOn(coreApi, "getTimetableSuggestions").mockResolvedValue({ subjects: [], rooms: [], teachers: [] });
});
afterEach(() => {
  cleanup();
  sessionStorage.clear();
  signIn(null, null);
  vi.useRealTimers();
});

const field = (testId: string) => screen.getByTestId(testId) as HTMLInputElement;
const disabled = (testId: string) => (screen.getByTestId(testId) as HTMLButtonElement).disabled;

describe("parent timetable editor", () => {
  const detail = (patch: Partial<TimetableDetail> = {}): TimetableDetail => ({
    timetable: timetable({ name: "Schule", personId: "user-mia" }),
    versions: [
      version({ id: "v1", validFrom: "2024-09-01", validTo: "2099-07-31" }),
      version({ id: "v0", validFrom: "2023-09-01", validTo: "2024-08-31" }),
    ],
    entries: [mathe],
    suspensions: [],
    ...patch,
  });
  const openEdit = (url = "/parent/timetables/tt-1") =>
    renderRoute("/parent/timetables/:timetableId", <TimetableEditorPage />, url);

  it("edit mode shows the plan with its person and end date; changing the name counts as unsaved and asks before leaving", async () => {
    vi.spyOn(coreApi, "getTimetable").mockResolvedValue(detail());
    const { router } = openEdit();
    await waitFor(() => expect(screen.getByTestId("timetable-detail-heading").textContent).toBe("Schule"));
    expect(screen.getByTestId("timetable-detail-subtitle").textContent).toBe("Aktuelle Version seit 2024-09-01");
    await waitFor(() => expect(screen.getByTestId("timetable-plan-person-static").textContent).toBe("Mia"));
    expect(field("timetable-valid-to-input").value).toBe("2099-07-31");
    expect(screen.queryByTestId("timetable-valid-from-input")).toBeNull();
    fireEvent.change(field("timetable-plan-name-input"), { target: { value: "Gymnasium" } });
    fireEvent.click(screen.getByTestId("timetable-discard-back-button"));
    const dialog = screen.getByRole("dialog", { name: "Entwurf verwerfen?" });
    fireEvent.click(within(dialog).getByText("Verwerfen"));
    expect(router.state.location.pathname).toBe("/parent/timetables");
  });

  it("an end date before the start shows the range error and disables saving; equal dates pass", async () => {
    vi.spyOn(coreApi, "getTimetable").mockResolvedValue(detail());
    openEdit();
    await screen.findByTestId("timetable-plan-name-input");
    await waitFor(() => expect(field("timetable-plan-name-input").value).toBe("Schule"));
    fireEvent.change(field("timetable-valid-to-input"), { target: { value: "2024-08-31" } });
    expect(screen.getByTestId("timetable-valid-to-error").textContent).toBe(
      "Gültig bis darf nicht vor Gültig ab liegen.",
    );
    expect(disabled("timetable-save-button")).toBe(true);
    fireEvent.change(field("timetable-valid-to-input"), { target: { value: "2024-09-01" } });
    expect(screen.queryByTestId("timetable-valid-to-error")).toBeNull();
    expect(disabled("timetable-save-button")).toBe(false);
  });

  it("copy mode starts without dates, loads the chosen source version and saves a new version", async () => {
    const getTimetable = vi
      .spyOn(coreApi, "getTimetable")
      .mockImplementation(async (_id, date) =>
        date === "2023-09-01" ? detail({ entries: [{ ...mathe, subject: "Alt" }] }) : detail(),
      );
    vi.spyOn(coreApi, "createTimetableVersion").mockResolvedValue(version({ id: "v-new" }));
    const create = vi.spyOn(coreApi, "createTimetableEntry").mockResolvedValue(mathe);
    vi.spyOn(coreApi, "updateTimetableVersion").mockResolvedValue(version());
    const { router } = openEdit("/parent/timetables/tt-1?mode=copy");
    expect((await screen.findByTestId("timetable-detail-subtitle")).textContent).toBe("Neue Version aus Kopie");
    await screen.findByTestId("timetable-cell-label-MONDAY-0");
    expect(field("timetable-valid-from-input").value).toBe("");
    expect(field("timetable-valid-to-input").value).toBe("");
    expect(disabled("timetable-save-button")).toBe(true);
    const source = screen.getByTestId("timetable-copy-source-version") as HTMLSelectElement;
    expect(Array.from(source.options).map((o) => o.textContent)).toEqual([
      "Gültig ab 2024-09-01",
      "Gültig ab 2023-09-01",
    ]);
    fireEvent.change(source, { target: { value: "2023-09-01" } });
    await waitFor(() => expect(screen.getByTestId("timetable-cell-label-MONDAY-0").textContent).toBe("Alt"));
    expect(getTimetable).toHaveBeenLastCalledWith("tt-1", "2023-09-01");
    fireEvent.change(field("timetable-valid-from-input"), { target: { value: "2025-02-01" } });
    fireEvent.click(screen.getByTestId("timetable-save-button"));
    await waitFor(() => expect(router.state.location.search).toBe(""));
    expect(router.state.location.pathname).toBe("/parent/timetables/tt-1");
    expect(coreApi.createTimetableVersion).toHaveBeenCalledWith("tt-1", "2025-02-01", "token-user-anna");
    expect(create.mock.calls[0]![1]).not.toHaveProperty("id");
    expect(create.mock.calls[0]![1]).toMatchObject({ subject: "Alt" });
  });

  it("import into an existing timetable: the banner names the day before the start, across a leap day", async () => {
    const draft = importDraft(importSetup("user-mia", "Mia", "Schule", "2024-03-01", "tt-1"), [previewLesson]);
    renderRoute(
      "/parent/timetables/import/edit",
      <TimetableEditorPage mode="import-draft" />,
      "/parent/timetables/import/edit",
      {
        state: draft,
      },
    );
    expect(screen.getByTestId("timetable-detail-subtitle").textContent).toBe("Import in „Schule“");
    expect(screen.getByTestId("timetable-import-version-banner").textContent).toBe(
      "Import legt eine neue Version ab 2024-03-01 an; die vorige Version endet am 2024-02-29 und bleibt bis dahin gültig.",
    );
    expect(screen.getByTestId("timetable-cell-label-MONDAY-0").textContent).toBe("Mathe");
    expect(screen.queryByTestId("timetable-export-csv-button")).toBeNull();
    // Only the start date changed: no unsaved changes, so leaving asks nothing.
    fireEvent.change(field("timetable-valid-from-input"), { target: { value: "2024-04-01" } });
    fireEvent.click(screen.getByTestId("timetable-discard-back-button"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("a damaged import draft in storage is discarded with a notice; the page has nothing to save", () => {
    sessionStorage.setItem(IMPORT_DRAFT_KEY, '{"kind":"timetable-import-draft","entries":[{"entryType":"LESSON"}]');
    renderRoute(
      "/parent/timetables/import/edit",
      <TimetableEditorPage mode="import-draft" />,
      "/parent/timetables/import/edit",
    );
    expect(screen.getByTestId("timetable-draft-notice").textContent).toBe(DISCARDED_DRAFT_NOTICE);
    expect(sessionStorage.getItem(IMPORT_DRAFT_KEY)).toBeNull();
    expect(screen.getByTestId("timetable-detail-heading").textContent).toBe("Stundenplan");
    expect(screen.getByTestId("timetable-detail-subtitle").textContent).toBe("Aktuelle Version seit -");
    expect(screen.queryByTestId("timetable-valid-from-input")).toBeNull();
    expect(screen.getByTestId("timetable-valid-to-input")).toBeTruthy();
    expect(disabled("timetable-save-button")).toBe(true);
  });

  it("create mode saves the new timetable, removes the drafts and opens it", async () => {
    writeDraft(CREATE_DRAFT_KEY, createDraft("user-tom", "Tom", "Grundschule", "2024-09-01"));
    writeDraft(IMPORT_DRAFT_KEY, { kind: "timetable-import-draft", entries: [] });
    vi.spyOn(coreApi, "createTimetable").mockResolvedValue(
      detail({ timetable: timetable({ id: "tt-7" }), versions: [version({ id: "v7" })] }),
    );
    const create = vi.spyOn(coreApi, "createTimetableEntry").mockResolvedValue(mathe);
    const { router } = renderRoute(
      "/parent/timetables/new",
      <TimetableEditorPage mode="create-draft" />,
      "/parent/timetables/new",
    );
    expect(screen.getByTestId("timetable-detail-heading").textContent).toBe("Grundschule");
    expect(screen.getByTestId("timetable-detail-subtitle").textContent).toBe("Neuer Entwurf");
    expect(disabled("timetable-export-csv-button")).toBe(true);
    fireEvent.click(screen.getByTestId("timetable-empty-add-button"));
    fireEvent.click(screen.getByTestId("timetable-cell-MONDAY-0"));
    fireEvent.change(screen.getByTestId("timetable-cell-subject-input"), { target: { value: "Lesen" } });
    fireEvent.click(screen.getByTestId("timetable-cell-save"));
    fireEvent.click(screen.getByTestId("timetable-save-button"));
    await waitFor(() => expect(router.state.location.pathname).toBe("/parent/timetables/tt-7"));
    expect(coreApi.createTimetable).toHaveBeenCalledWith(
      { personId: "user-tom", name: "Grundschule", validFrom: "2024-09-01" },
      "token-user-anna",
    );
    expect(create).toHaveBeenCalledWith(
      "v7",
      expect.objectContaining({ subject: "Lesen", startTime: "08:00", endTime: "08:45" }),
      "token-user-anna",
    );
    expect(sessionStorage.getItem(CREATE_DRAFT_KEY)).toBeNull();
    expect(sessionStorage.getItem(IMPORT_DRAFT_KEY)).toBeNull();
  });

  it.each([
    ["FORBIDDEN", "Keine Berechtigung für diesen Stundenplan."],
    ["Name schon vergeben.", "Name schon vergeben."],
  ])("a save failing with %s shows %s", async (message, text) => {
    vi.spyOn(coreApi, "getTimetable").mockResolvedValue(detail());
    vi.spyOn(coreApi, "updateTimetable").mockRejectedValue(new PelloraApiError(message, 409, "CONFLICT", null));
    openEdit();
    await waitFor(() => expect(field("timetable-plan-name-input").value).toBe("Schule"));
    fireEvent.change(field("timetable-plan-name-input"), { target: { value: "Neu" } });
    fireEvent.click(screen.getByTestId("timetable-save-button"));
    expect((await screen.findByTestId("timetable-save-error")).textContent).toBe(text);
  });

  it("the parent editor shows the row's time problem in the cell dialog", async () => {
    vi.spyOn(coreApi, "getTimetable").mockResolvedValue(detail());
    openEdit();
    await screen.findByTestId("timetable-cell-MONDAY-0");
    fireEvent.change(screen.getByTestId("timetable-row-end-0"), { target: { value: "07:30" } });
    fireEvent.click(screen.getByTestId("timetable-cell-TUESDAY-0"));
    expect(screen.getByTestId("timetable-cell-time-error").textContent).toBe(
      "Endzeit liegt vor der Startzeit der Zeile. Zeiten korrigieren.",
    );
  });
});

describe("timetable list", () => {
  const summary = (
    id: string,
    personName: string,
    active: boolean,
    patch: Partial<TimetableSummary> = {},
  ): TimetableSummary => ({
    timetable: timetable({ id, name: `Plan ${personName}`, active }),
    personName,
    status: active ? "ACTIVE" : "INACTIVE",
    currentVersion: version({ validFrom: "2024-09-01" }),
    nextVersion: null,
    ...patch,
  });

  it("a failed load shows a German line, never a bare status code", async () => {
    vi.spyOn(coreApi, "listTimetables").mockRejectedValue(
      new PelloraApiError("PELLORA_API_503", 503, "HTTP_503", null),
    );
    renderRoute("/parent/timetables", <TimetableListPage />, "/parent/timetables");
    expect((await screen.findByRole("alert")).textContent).toBe("Stundenpläne konnten nicht geladen werden.");
  });

  it("with no profiles the person choice is empty and both buttons stay disabled", async () => {
    vi.spyOn(coreApi, "listProfiles").mockResolvedValue([]);
    renderRoute("/parent/timetables", <TimetableListPage />, "/parent/timetables");
    await waitFor(() => expect(coreApi.listProfiles).toHaveBeenCalled());
    expect((screen.getByTestId("timetable-person-select") as HTMLSelectElement).options).toHaveLength(0);
    expect(disabled("timetable-create-button")).toBe(true);
    expect(disabled("timetable-import-button")).toBe(true);
  });

  it("'Erstellen' takes the first profile and the trimmed name; a blank name disables it", async () => {
    vi.spyOn(coreApi, "listTimetables").mockResolvedValue([]);
    const { router } = renderRoute("/parent/timetables", <TimetableListPage />, "/parent/timetables");
    await screen.findByRole("option", { name: "Mia" });
    expect(field("timetable-name-input").value).toBe("Schule");
    expect(field("timetable-valid-from-input").value).toBe(toDateKey());
    fireEvent.change(field("timetable-name-input"), { target: { value: "   " } });
    expect(disabled("timetable-create-button")).toBe(true);
    fireEvent.change(field("timetable-name-input"), { target: { value: "  Gymnasium  " } });
    fireEvent.change(field("timetable-valid-from-input"), { target: { value: "2024-09-01" } });
    fireEvent.click(screen.getByTestId("timetable-create-button"));
    expect(router.state.location.pathname).toBe("/parent/timetables/new");
    const expected = {
      kind: "timetable-create-draft",
      personId: "user-mia",
      personName: "Mia",
      name: "Gymnasium",
      validFrom: "2024-09-01",
    };
    expect(router.state.location.state).toEqual(expected);
    expect(sessionStorage.getItem(CREATE_DRAFT_KEY)).toBe(JSON.stringify(expected));
  });

  it("lists active plans by person, inactive ones apart with reactivation; a card's version import proposes tomorrow", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2024-12-31T10:00:00"));
    vi.spyOn(coreApi, "listTimetables").mockImplementation(async ({ userId }) =>
      userId === "user-mia"
        ? [summary("tt-z", "Zoe", true), summary("tt-old", "Mia", false)]
        : [summary("tt-a", "Anton", true, { currentVersion: null, nextVersion: version({ validFrom: "2025-02-01" }) })],
    );
    const reactivate = vi.spyOn(coreApi, "updateTimetable").mockResolvedValue(timetable());
    const { router } = renderRoute("/parent/timetables", <TimetableListPage />, "/parent/timetables");
    await screen.findByTestId("timetable-card-tt-a");
    const cards = screen.getAllByTestId(/^timetable-card-/).map((c) => c.dataset.testid);
    expect(cards).toEqual(["timetable-card-tt-a", "timetable-card-tt-z", "timetable-card-tt-old"]);
    expect(screen.getByTestId("timetable-card-tt-a").textContent).toContain("keine aktuelle Version");
    expect(screen.getByTestId("timetable-card-tt-a").textContent).toContain("geplant ab 2025-02-01");
    expect(screen.getByTestId("timetable-status-tt-old").textContent).toBe("Inaktiv");
    expect(screen.getByTestId("timetable-inactive-heading").textContent).toBe("Inaktive Stundenpläne");
    expect(screen.queryByTestId("timetable-reactivate-tt-z")).toBeNull();
    fireEvent.click(screen.getByTestId("timetable-reactivate-tt-old"));
    await waitFor(() => expect(reactivate).toHaveBeenCalledWith("tt-old", { active: true }, "token-user-anna"));
    expect(router.state.location.pathname).toBe("/parent/timetables");
    fireEvent.click(screen.getByTestId("timetable-import-version-tt-z"));
    expect(router.state.location.pathname).toBe("/parent/timetables/import");
    expect(router.state.location.state).toMatchObject({
      timetableId: "tt-z",
      validFrom: "2025-01-01",
      targetLabel: "bestehend",
      personName: "Zoe",
    });
  });

  it("deleting asks first, names the plan and deletes on confirmation", async () => {
    vi.spyOn(coreApi, "listTimetables").mockImplementation(async ({ userId }) =>
      userId === "user-mia" ? [summary("tt-z", "Zoe", true)] : [],
    );
    const del = vi.spyOn(coreApi, "deleteTimetable").mockResolvedValue();
    renderRoute("/parent/timetables", <TimetableListPage />, "/parent/timetables");
    fireEvent.click(await screen.findByTestId("timetable-delete-tt-z"));
    const dialog = screen.getByRole("dialog", { name: "Stundenplan löschen?" });
    expect(dialog.textContent).toContain("„Plan Zoe“ wird inklusive aller Versionen aus dem Alltag entfernt.");
    fireEvent.click(within(dialog).getByTestId("confirmdialog-confirm-button"));
    await waitFor(() => expect(del).toHaveBeenCalledWith("tt-z", "token-user-anna"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("timetable import page", () => {
  const preview = (patch: Partial<TimetableCsvPreview["summary"]> = {}): TimetableCsvPreview => ({
    entries: [previewLesson],
    summary: { entryCount: 1, dayCount: 1, subjectCount: 1, warnings: [], errors: [], ...patch },
  });
  const openImport = () =>
    renderRoute("/parent/timetables/import", <TimetableImportPage />, "/parent/timetables/import");

  it("without a setup it shows the restart hint; a damaged setup also the notice", () => {
    sessionStorage.setItem(IMPORT_SETUP_KEY, "nicht json");
    openImport();
    expect(screen.getByText("Bitte starte den Import über das Neu-Formular der Stundenplan-Übersicht.")).toBeTruthy();
    expect(screen.getByTestId("timetable-draft-notice").textContent).toBe(DISCARDED_DRAFT_NOTICE);
  });

  it("a preview with errors lists them and keeps 'Weiter bearbeiten' disabled; fixed, it continues with the previewed entries", async () => {
    writeDraft(IMPORT_SETUP_KEY, importSetup("user-mia", "Mia", "Schule", "2024-09-01", "tt-1"));
    const send = vi
      .spyOn(coreApi, "previewTimetableCsv")
      .mockResolvedValueOnce(
        preview({ errors: ["Zeile 3: Unbekannter Wochentag „Mo.“."], warnings: ["Zeile 4: Kein Raum angegeben."] }),
      )
      .mockResolvedValueOnce(preview({ warnings: ["Zeile 4: Kein Raum angegeben."] }));
    const { router } = openImport();
    expect(screen.getByTestId("timetable-import-target-mode").textContent).toBe(
      "Bestehender Stundenplan: Schule (Mia)",
    );
    expect(screen.getByTestId("timetable-import-target-valid-from").textContent).toBe("2024-09-01");
    expect(field("timetable-import-csv-textarea").placeholder).toBe(
      "weekday,period,start_time,end_time,subject,room,teacher,note",
    );
    fireEvent.change(field("timetable-import-csv-textarea"), { target: { value: "   \n " } });
    expect(disabled("timetable-import-validate-button")).toBe(true);
    fireEvent.change(field("timetable-import-csv-textarea"), { target: { value: "weekday,period\nMo.,1" } });
    fireEvent.click(screen.getByTestId("timetable-import-validate-button"));
    expect((await screen.findByTestId("timetable-import-summary")).textContent).toBe("1 Einträge, 1 Tage, 1 Fächer.");
    expect(screen.getByTestId("timetable-import-error").textContent).toBe("Zeile 3: Unbekannter Wochentag „Mo.“.");
    expect(screen.getByTestId("timetable-import-warning").textContent).toBe("Zeile 4: Kein Raum angegeben.");
    expect(disabled("timetable-import-continue-button")).toBe(true);
    fireEvent.click(screen.getByTestId("timetable-import-validate-button"));
    await waitFor(() => expect(screen.queryByTestId("timetable-import-error")).toBeNull());
    expect(send).toHaveBeenLastCalledWith("weekday,period\nMo.,1", "token-user-anna");
    expect(screen.getByTestId("timetable-import-preview")).toBeTruthy();
    fireEvent.click(screen.getByTestId("timetable-import-continue-button"));
    expect(router.state.location.pathname).toBe("/parent/timetables/import/edit");
    const stored = JSON.parse(sessionStorage.getItem(IMPORT_DRAFT_KEY)!);
    expect(stored).toEqual({ ...(router.state.location.state as object) });
    expect(stored).toMatchObject({
      kind: "timetable-import-draft",
      personId: "user-mia",
      name: "Schule",
      validFrom: "2024-09-01",
      timetableId: "tt-1",
    });
    expect(stored.entries[0]).toMatchObject({ subject: "Mathe", position: 0 });
  });

  it("a failed preview request shows its message and blocks continuing", async () => {
    writeDraft(IMPORT_SETUP_KEY, importSetup("user-mia", "Mia", "Schule", "2024-09-01"));
    vi.spyOn(coreApi, "previewTimetableCsv").mockRejectedValue(
      new PelloraApiError("Die CSV-Datei ist zu groß.", 413, "PAYLOAD_TOO_LARGE", null),
    );
    openImport();
    expect(screen.getByTestId("timetable-import-target-mode").textContent).toBe("Neuer Stundenplan");
    fireEvent.change(field("timetable-import-csv-textarea"), { target: { value: "x" } });
    fireEvent.click(screen.getByTestId("timetable-import-validate-button"));
    expect((await screen.findByTestId("timetable-import-error")).textContent).toBe("Die CSV-Datei ist zu groß.");
    expect(disabled("timetable-import-continue-button")).toBe(true);
  });

  it("a chosen file replaces the text; bytes that are no UTF-8 are read as Windows-1252", async () => {
    writeDraft(IMPORT_SETUP_KEY, importSetup("user-mia", "Mia", "Schule", "2024-09-01"));
    openImport();
    const latin = new Uint8Array([0x4d, 0x6f, 0x2c, 0x31, 0x2c, 0x44, 0xfc, 0x73, 0x73, 0x65, 0x6c]); // "Mo,1,Düssel"
    fireEvent.change(screen.getByTestId("timetable-import-file-input"), {
      target: { files: [new File([latin], "plan.csv")] },
    });
    await waitFor(() => expect(field("timetable-import-csv-textarea").value).toBe("Mo,1,Düssel"));
    const utf8 = new TextEncoder().encode("\uFEFFMo,1,Übung");
    fireEvent.change(screen.getByTestId("timetable-import-file-input"), {
      target: { files: [new File([utf8], "plan.csv")] },
    });
    await waitFor(() => expect(field("timetable-import-csv-textarea").value).toBe("Mo,1,Übung"));
  });
});
