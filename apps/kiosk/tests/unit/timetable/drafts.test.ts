import { afterEach, describe, expect, it } from "vitest";

import {
  CREATE_DRAFT_KEY,
  createDraft,
  DISCARDED_DRAFT_NOTICE,
  IMPORT_DRAFT_KEY,
  IMPORT_SETUP_KEY,
  importDraft,
  importSetup,
  readDraft,
  removeDrafts,
  TimetableCreateDraft,
  TimetableImportDraft,
  TimetableImportSetup,
  writeDraft,
} from "../../../src/features/timetable/drafts";
import { previewLesson } from "./timetableFixtures";

afterEach(() => {
  removeDrafts(CREATE_DRAFT_KEY, IMPORT_SETUP_KEY, IMPORT_DRAFT_KEY);
  sessionStorage.clear();
});

const goodCreate = createDraft("user-mia", "Mia", "Schule", "2024-09-01");
const goodSetup = importSetup("user-mia", "Mia", "Schule", "2024-09-01");
const lesson = previewLesson;

describe("hand-over records", () => {
  it("are written as JSON with their keys in the documented order", () => {
    writeDraft(CREATE_DRAFT_KEY, goodCreate);
    expect(sessionStorage.getItem(CREATE_DRAFT_KEY)).toBe(
      '{"kind":"timetable-create-draft","personId":"user-mia","personName":"Mia","name":"Schule","validFrom":"2024-09-01"}',
    );
    expect(Object.keys(importSetup("p", "P", "n", "2024-01-01", "tt-1"))).toEqual([
      "kind",
      "personId",
      "personName",
      "name",
      "validFrom",
      "timetableId",
      "targetLabel",
    ]);
    expect(importSetup("p", "P", "n", "2024-01-01").targetLabel).toBe("neu");
    const draft = importDraft({ ...goodSetup, name: "  Schule  ", timetableId: "tt-1" }, []);
    expect(Object.keys(draft)).toEqual(["kind", "personId", "name", "validFrom", "entries", "timetableId"]);
    expect(draft.name).toBe("Schule");
  });

  it("the navigation state wins over storage when it is valid", () => {
    writeDraft(CREATE_DRAFT_KEY, { ...goodCreate, name: "Gespeichert" });
    expect(readDraft(TimetableCreateDraft, CREATE_DRAFT_KEY, { ...goodCreate, name: "Navigiert" }).value?.name).toBe(
      "Navigiert",
    );
    expect(readDraft(TimetableCreateDraft, CREATE_DRAFT_KEY, { kind: "other" }).value?.name).toBe("Gespeichert");
  });

  it.each<[string, string | null, boolean]>([
    ["nothing stored", null, false],
    ["a text that is no JSON", "{kaputt", true],
    ["a record of another kind", JSON.stringify({ ...goodSetup, kind: "timetable-create-draft" }), true],
    ["a setup without target", JSON.stringify({ ...goodSetup, personId: "", timetableId: undefined }), true],
    ["a setup of an older form (date as number)", JSON.stringify({ ...goodSetup, validFrom: 20240901 }), true],
    ["null", "null", true],
  ])("%s gives no setup; discarded with a notice: %s", (_name, stored, noticed) => {
    if (stored !== null) sessionStorage.setItem(IMPORT_SETUP_KEY, stored);
    const read = readDraft(TimetableImportSetup, IMPORT_SETUP_KEY, undefined);
    expect(read.value).toBeNull();
    expect(read.notice).toBe(noticed ? DISCARDED_DRAFT_NOTICE : null);
    expect(sessionStorage.getItem(IMPORT_SETUP_KEY)).toBeNull();
  });

  it.each<[string, unknown, boolean]>([
    ["a setup for a new timetable", goodSetup, true],
    [
      "a setup for an existing timetable without person",
      { ...goodSetup, personId: "", name: "", timetableId: "tt-1" },
      true,
    ],
    ["a setup without valid-from", { ...goodSetup, validFrom: "" }, false],
    ["a create draft without name", { ...goodCreate, name: "" }, false],
  ])("%s is valid: %s", (_name, record, valid) => {
    const schema =
      (record as { kind: string }).kind === "timetable-create-draft" ? TimetableCreateDraft : TimetableImportSetup;
    expect(schema.safeParse(record).success).toBe(valid);
  });

  it("an import draft keeps its entries; one with a broken entry is discarded with a notice", () => {
    const draft = importDraft(goodSetup, [lesson as never]);
    writeDraft(IMPORT_DRAFT_KEY, draft);
    expect(readDraft(TimetableImportDraft, IMPORT_DRAFT_KEY, null).value?.entries).toHaveLength(1);
    writeDraft(IMPORT_DRAFT_KEY, { ...draft, entries: [{ ...lesson, startTime: undefined }] });
    const read = readDraft(TimetableImportDraft, IMPORT_DRAFT_KEY, null);
    expect(read).toEqual({ value: null, notice: DISCARDED_DRAFT_NOTICE });
    writeDraft(IMPORT_DRAFT_KEY, { ...draft, entries: "nicht-liste" });
    expect(readDraft(TimetableImportDraft, IMPORT_DRAFT_KEY, null).value).toBeNull();
  });
});

describe("a discarded draft", () => {
  it("is still reported when the page reads again, until a new draft is written or the drafts are removed", () => {
    sessionStorage.setItem(IMPORT_DRAFT_KEY, "{kaputt");
    const first = readDraft(TimetableImportDraft, IMPORT_DRAFT_KEY, null);
    const again = readDraft(TimetableImportDraft, IMPORT_DRAFT_KEY, null);
    expect([first.notice, again.notice]).toEqual([DISCARDED_DRAFT_NOTICE, DISCARDED_DRAFT_NOTICE]);
    writeDraft(IMPORT_DRAFT_KEY, importDraft(goodSetup, []));
    expect(readDraft(TimetableImportDraft, IMPORT_DRAFT_KEY, null).notice).toBeNull();
    sessionStorage.setItem(IMPORT_DRAFT_KEY, "null");
    readDraft(TimetableImportDraft, IMPORT_DRAFT_KEY, null);
    removeDrafts(IMPORT_DRAFT_KEY);
    expect(readDraft(TimetableImportDraft, IMPORT_DRAFT_KEY, null)).toEqual({ value: null, notice: null });
  });
});
