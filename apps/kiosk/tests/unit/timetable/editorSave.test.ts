import { EMPTY_ROW_MARKER } from "@pellora/contracts";
import { describe, expect, it } from "vitest";

import { createDraft, importDraft, importSetup } from "../../../src/features/timetable/drafts";
import { draftFromEntries } from "../../../src/features/timetable/editing";
import {
  currentVersionOf,
  type EditorSaveApi,
  type EditorSaveInput,
  editorSnapshot,
  rangeOk,
  saveTimetableEditor,
} from "../../../src/features/timetable/editorSave";
import { entry, timetable, version } from "./timetableFixtures";

/** A fake client that logs each call as text and answers with ids of its own. */
function fakeApi(options: { versions?: { id: string }[] } = {}) {
  const calls: string[] = [];
  const api: EditorSaveApi = {
    createTimetable: async (input) => {
      calls.push(`createTimetable ${input.personId} ${input.name} ${input.validFrom}`);
      return {
        timetable: timetable({ id: "tt-new" }),
        versions: (options.versions ?? [{ id: "v-new" }]).map((v) => version(v)),
      };
    },
    updateTimetable: async (id, patch) => {
      calls.push(`updateTimetable ${id} ${JSON.stringify(patch)}`);
    },
    createTimetableVersion: async (id, validFrom) => {
      calls.push(`createVersion ${id} ${validFrom}`);
      return { id: "v-created" };
    },
    updateTimetableVersion: async (id, versionId, patch) => {
      calls.push(`updateVersion ${id} ${versionId} ${JSON.stringify(patch)}`);
    },
    createTimetableEntry: async (versionId, input) => {
      calls.push(`createEntry ${versionId} ${input.subject}`);
      return {};
    },
    updateTimetableEntry: async (id, input) => {
      calls.push(`updateEntry ${id} ${input.subject}`);
      return {};
    },
    deleteTimetableEntry: async (id) => {
      calls.push(`deleteEntry ${id}`);
      return {};
    },
  };
  return { api, calls };
}

const stored = [
  entry({ id: "m", position: 0, periodNumber: 1, startTime: "08:00", endTime: "08:45", subject: "Mathe" }),
  entry({ id: "p", position: 1, periodNumber: 2, startTime: "08:50", endTime: "09:35", subject: EMPTY_ROW_MARKER }),
];
const draft = draftFromEntries(stored);

const base = (patch: Partial<EditorSaveInput>): EditorSaveInput => ({
  mode: "edit",
  copy: false,
  token: "tok",
  timetableId: "tt-1",
  createDraft: null,
  importDraft: null,
  detail: { timetable: timetable({ name: "Schule" }), entries: stored },
  currentVersion: { id: "v1" },
  rows: draft.rows,
  entries: draft.entries,
  validFrom: "2024-09-01",
  validTo: "",
  planName: "Schule",
  ...patch,
});

describe("saving the parent editor", () => {
  it.each<[string, Partial<EditorSaveInput>, string, string[]]>([
    [
      "edit with the name unchanged: no rename, entries synced, end always sent (null when empty)",
      {},
      "tt-1",
      [
        "deleteEntry p",
        "updateEntry m Mathe",
        `createEntry v1 ${EMPTY_ROW_MARKER}`,
        'updateVersion tt-1 v1 {"validTo":null}',
      ],
    ],
    [
      "edit with a new name and an end date",
      { planName: "  Gymnasium ", validTo: "2025-07-31" },
      "tt-1",
      [
        'updateTimetable tt-1 {"name":"Gymnasium"}',
        "deleteEntry p",
        "updateEntry m Mathe",
        `createEntry v1 ${EMPTY_ROW_MARKER}`,
        'updateVersion tt-1 v1 {"validTo":"2025-07-31"}',
      ],
    ],
    [
      "copy: a new version, every entry created afresh, the name not saved",
      { copy: true, planName: "Anders", validFrom: "2025-02-01", validTo: "2025-07-31" },
      "tt-1",
      [
        "createVersion tt-1 2025-02-01",
        "createEntry v-created Mathe",
        `createEntry v-created ${EMPTY_ROW_MARKER}`,
        'updateVersion tt-1 v-created {"validTo":"2025-07-31"}',
      ],
    ],
    [
      "create: the timetable with its first version, entries into it, no end date sent when empty",
      {
        mode: "create-draft",
        timetableId: undefined,
        detail: null,
        createDraft: createDraft("user-tom", "Tom", "Grundschule", "2024-09-01"),
      },
      "tt-new",
      [
        "createTimetable user-tom Grundschule 2024-09-01",
        "createEntry v-new Mathe",
        `createEntry v-new ${EMPTY_ROW_MARKER}`,
      ],
    ],
    [
      "import into an existing timetable: a new version from the start date",
      {
        mode: "import-draft",
        timetableId: undefined,
        detail: null,
        validFrom: "2024-03-01",
        validTo: "2024-07-31",
        importDraft: importDraft(importSetup("user-mia", "Mia", "Schule", "2024-03-01", "tt-9"), []),
      },
      "tt-9",
      [
        "createVersion tt-9 2024-03-01",
        "createEntry v-created Mathe",
        `createEntry v-created ${EMPTY_ROW_MARKER}`,
        'updateVersion tt-9 v-created {"validTo":"2024-07-31"}',
      ],
    ],
    [
      "import as a new timetable",
      {
        mode: "import-draft",
        timetableId: undefined,
        detail: null,
        importDraft: importDraft(importSetup("user-mia", "Mia", "Neu", "2024-09-01"), []),
      },
      "tt-new",
      ["createTimetable user-mia Neu 2024-09-01", "createEntry v-new Mathe", `createEntry v-new ${EMPTY_ROW_MARKER}`],
    ],
  ])("%s", async (_name, patch, resultId, expected) => {
    const { api, calls } = fakeApi();
    await expect(saveTimetableEditor(api, base(patch))).resolves.toBe(resultId);
    expect(calls).toEqual(expected);
  });

  it.each<[string, Partial<EditorSaveInput>, { versions?: { id: string }[] }, string]>([
    ["no session token", { token: null }, {}, "PARENT_SESSION_MISSING"],
    ["edit without a current version", { currentVersion: null }, {}, "TIMETABLE_VERSION_MISSING"],
    [
      "a lesson row without an end time (nothing is sent)",
      {
        mode: "create-draft",
        createDraft: createDraft("u", "U", "S", "2024-09-01"),
        rows: [{ ...draft.rows[0]!, endTime: "" }],
      },
      {},
      "Zeile 1: Zeile hat keine vollständige Zeitangabe.",
    ],
    [
      "a created timetable without versions",
      { mode: "create-draft", createDraft: createDraft("u", "U", "S", "2024-09-01") },
      { versions: [] },
      "TIMETABLE_VERSION_MISSING",
    ],
  ])("fails with %s", async (_name, patch, apiOptions, message) => {
    const { api, calls } = fakeApi(apiOptions);
    await expect(saveTimetableEditor(api, base(patch))).rejects.toThrow(message);
    expect(calls.filter((c) => !c.startsWith("createTimetable "))).toEqual([]);
    if (message.startsWith("Zeile")) expect(calls).toEqual([]);
  });
});

describe("editor rules", () => {
  it("the current version applies today, else the first listed", () => {
    const versions = [
      version({ id: "a", validFrom: "2024-09-01", validTo: "2025-01-31" }),
      version({ id: "b", validFrom: "2025-02-01", validTo: null }),
    ];
    expect(currentVersionOf(versions, "2025-03-01")?.id).toBe("b");
    expect(currentVersionOf(versions, "2025-01-31")?.id).toBe("a");
    expect(currentVersionOf(versions, "2024-01-01")?.id).toBe("a");
    expect(currentVersionOf([], "2024-01-01")).toBeNull();
  });

  it.each([
    ["2024-09-01", "", true],
    ["", "2024-01-01", true],
    ["2024-09-01", "2024-09-01", true],
    ["2024-09-01", "2024-08-31", false],
  ])("start %s, end %s: range ok %s", (start, end, ok) => {
    expect(rangeOk(start, end)).toBe(ok);
  });

  it("the snapshot follows rows, entries, end date and trimmed name, not the start date", () => {
    const s = editorSnapshot(draft.rows, draft.entries, "", "Schule");
    expect(editorSnapshot(draft.rows, draft.entries, "", " Schule ")).toBe(s);
    expect(editorSnapshot(draft.rows, draft.entries, "2025-01-01", "Schule")).not.toBe(s);
    expect(editorSnapshot(draft.rows, draft.entries.slice(1), "", "Schule")).not.toBe(s);
  });
});
