import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import {
  EffectiveTimetable,
  TimetableCsvPreview,
  TimetableDetail,
  type TimetableEntry,
  WebuntisTimetableRenderData,
} from "@pellora/contracts";
import { EMPTY_ROW_MARKER } from "@pellora/contracts";
import { parseTimetableCsv, writeTimetableCsv } from "@pellora/contracts/timetableCsv";

import { ApiFailure } from "../src/router";
import { demoTimetables, demoWebuntisRenderData, schoolYearStart } from "../src/seed/timetables";
import { type RunningStandin, startStandin } from "../src/server";
import { type TimetableData, TimetableStore } from "../src/timetables/store";

let n = 0;
const lesson = (patch: Partial<TimetableEntry>): TimetableEntry => ({
  id: `e${n++}`,
  timetableVersionId: "v",
  entryType: "LESSON",
  weekday: "MONDAY",
  periodNumber: 1,
  startTime: "08:00",
  endTime: "08:45",
  subject: "Mathe",
  room: null,
  teacher: null,
  note: null,
  position: 0,
  ...patch,
});
const pause = (position: number) =>
  lesson({
    entryType: "BREAK",
    weekday: null,
    periodNumber: null,
    startTime: null,
    endTime: null,
    subject: "Pause",
    position,
  });

type KeptFields =
  | "entryType"
  | "weekday"
  | "periodNumber"
  | "startTime"
  | "endTime"
  | "subject"
  | "room"
  | "teacher"
  | "note"
  | "position";

/** The fields an entry keeps through export and import. */
const kept = (e: Partial<Pick<TimetableEntry, KeptFields>>) => ({
  entryType: e.entryType,
  weekday: e.weekday ?? null,
  periodNumber: e.periodNumber ?? null,
  startTime: e.startTime ?? null,
  endTime: e.endTime ?? null,
  subject: e.subject,
  room: e.room ?? null,
  teacher: e.teacher ?? null,
  note: e.note ?? null,
  position: e.position ?? 0,
});

describe("timetable CSV round trip", () => {
  const cases: [string, TimetableEntry[]][] = [
    ["a plain lesson", [lesson({})]],
    [
      "quotes and separators inside cells",
      [lesson({ subject: 'Deutsch "Leseclub"', room: "R 1, Altbau", teacher: "Fr. A; Hr. B" })],
    ],
    ["a line break inside a note", [lesson({ note: "Erste Zeile\nZweite Zeile" })]],
    ["umlauts and ß", [lesson({ subject: "Übungsstunde Größen", teacher: "Frau Öztürk", room: "Saal Ä" })]],
    ["empty cells stay empty", [lesson({ room: null, teacher: null, note: null })]],
    [
      "formula-like cells come back unchanged",
      [
        lesson({ subject: "=SUMME(A1:A9)", room: "+49", teacher: "-", note: "@mia" }),
        lesson({ weekday: "TUESDAY", subject: "'=schon" }),
      ],
    ],
    [
      "breaks, empty rows and several days",
      [
        lesson({ weekday: "TUESDAY", subject: "Englisch" }),
        lesson({ weekday: "MONDAY", subject: "Mathe" }),
        pause(1),
        lesson({ position: 2, periodNumber: 2, startTime: "09:05", endTime: "09:50", subject: EMPTY_ROW_MARKER }),
        lesson({
          position: 3,
          periodNumber: 3,
          startTime: "09:55",
          endTime: "10:40",
          weekday: "SATURDAY",
          subject: "AG",
        }),
        pause(4),
      ],
    ],
    ["a break at the top", [pause(0), lesson({ position: 1 })]],
  ];
  for (const [name, entries] of cases) {
    it(name, () => {
      const csv = writeTimetableCsv(entries);
      const preview = parseTimetableCsv(csv);
      assert.deepEqual(preview.summary.errors, []);
      TimetableCsvPreview.parse(preview);
      const order = (list: ReturnType<typeof kept>[]) =>
        [...list].sort((a, b) => a.position - b.position || String(a.weekday).localeCompare(String(b.weekday)));
      assert.deepEqual(order(preview.entries.map(kept)), order(entries.map(kept)));
    });
  }

  it("writes UTF-8 with a byte-order mark, a header line, CRLF line ends and defused formulas", () => {
    const csv = writeTimetableCsv([lesson({ subject: "Übung", note: "=1+2" }), pause(1)]);
    assert.equal(
      csv,
      "\uFEFFweekday,period,start_time,end_time,subject,room,teacher,note,row\r\n" +
        'Montag,1,08:00,08:45,Übung,,,"\'=1+2",1\r\n' +
        ",,08:45,,Pause,,,,2\r\n",
    );
  });

  it("reads semicolons, tabs, German headers and weekday names, LF line ends and h:mm times", () => {
    const table = [
      "Wochentag;Stunde;Beginn;Ende;Fach;Raum;Lehrkraft;Notiz",
      "Mo;1;8:00;8.45;Mathe;;;",
      "Dienstag;1;08:00;08:45;Deutsch;R 2;;",
    ].join("\n");
    const tabbed =
      "weekday\tperiod\tstart_time\tend_time\tsubject\nMONDAY\t1\t08:00\t08:45\tMathe\nTUESDAY\t1\t08:00\t08:45\tDeutsch";
    for (const text of [table, tabbed]) {
      const preview = parseTimetableCsv(text);
      assert.deepEqual(preview.summary.errors, []);
      assert.deepEqual(
        preview.entries.map((e) => [e.weekday, e.startTime, e.endTime, e.subject, e.position]),
        [
          ["MONDAY", "08:00", "08:45", "Mathe", 0],
          ["TUESDAY", "08:00", "08:45", "Deutsch", 0],
        ],
      );
      assert.deepEqual(preview.summary, { entryCount: 2, dayCount: 2, subjectCount: 2, warnings: [], errors: [] });
    }
  });

  it("without a header line the columns are taken in their documented order", () => {
    const preview = parseTimetableCsv("Freitag,2,09:00,09:45,Sport,Halle,Hr. Adler,Turnbeutel\r\n");
    assert.deepEqual(preview.entries.map(kept), [
      {
        entryType: "LESSON",
        weekday: "FRIDAY",
        periodNumber: 2,
        startTime: "09:00",
        endTime: "09:45",
        subject: "Sport",
        room: "Halle",
        teacher: "Hr. Adler",
        note: "Turnbeutel",
        position: 0,
      },
    ]);
  });

  it("orders rows by time whatever the order of the lines", () => {
    const preview = parseTimetableCsv(
      [
        "weekday,period,start_time,end_time,subject",
        "MONDAY,2,08:50,09:35,Deutsch",
        "TUESDAY,1,08:00,08:45,Mathe",
        "MONDAY,1,08:00,08:45,Kunst",
        ",,,,Pause",
        "MONDAY,3,09:55,10:40,Sport",
      ].join("\n"),
    );
    assert.deepEqual(
      preview.entries.map((e) => [e.position, e.subject, e.weekday]),
      [
        [0, "Kunst", "MONDAY"],
        [0, "Mathe", "TUESDAY"],
        [1, "Deutsch", "MONDAY"],
        [2, "Pause", null],
        [3, "Sport", "MONDAY"],
      ],
    );
  });
});

describe("timetable CSV with numbered rows (as exported)", () => {
  const header = "weekday,period,start_time,end_time,subject,room,teacher,note,row";
  it("keeps the rows in the order of their numbers and rows with the same times apart", () => {
    const preview = parseTimetableCsv(
      [
        header,
        "Montag,1,08:00,08:45,Mathe,,,,1",
        "Dienstag,1,08:00,08:45,Deutsch,,,,1",
        "Montag,2,08:00,08:45,Musik,,,,2",
        ",,,,Pause,,,,3",
        "Montag,3,07:00,07:45,Sport,,,,4",
        ",4,10:00,10:45,,,,,5",
      ].join("\r\n"),
    );
    assert.deepEqual(preview.summary.errors, []);
    assert.deepEqual(
      preview.entries.map((e) => [e.position, e.weekday, e.startTime, e.subject]),
      [
        [0, "MONDAY", "08:00", "Mathe"],
        [0, "TUESDAY", "08:00", "Deutsch"],
        [1, "MONDAY", "08:00", "Musik"],
        [2, null, null, "Pause"],
        [3, "MONDAY", "07:00", "Sport"],
        [4, "MONDAY", "10:00", EMPTY_ROW_MARKER],
      ],
    );
  });

  const cases: [string, string[], string[]][] = [
    ["a line without its row", [header, "Montag,1,08:00,08:45,Mathe,,,,"], ["Zeile 2: Tabellenzeile (row) fehlt."]],
    [
      "a row that is no number",
      [header, "Montag,1,08:00,08:45,Mathe,,,,eins"],
      ["Zeile 2: Tabellenzeile „eins“ ist keine positive ganze Zahl."],
    ],
    [
      "one row with two times",
      [header, "Montag,1,08:00,08:45,Mathe,,,,1", "Dienstag,1,08:50,09:35,Deutsch,,,,1"],
      ["Zeile 3: 08:50-09:35 weicht von 08:00-08:45 aus Zeile 2 in derselben Tabellenzeile ab."],
    ],
    [
      "one row both a break and lessons",
      [header, "Montag,1,08:00,08:45,Mathe,,,,1", ",,,,Pause,,,,1"],
      ["Zeile 3: Tabellenzeile 1 ist in Zeile 2 schon anders belegt."],
    ],
    [
      "two lessons in one cell",
      [header, "Montag,1,08:00,08:45,Mathe,,,,1", "Montag,1,08:00,08:45,Kunst,,,,1"],
      ["Zeile 3: Montag 08:00-08:45 ist schon in Zeile 2 belegt."],
    ],
  ];
  for (const [name, lines, errors] of cases) {
    it(name, () => {
      assert.deepEqual(parseTimetableCsv(lines.join("\r\n")).summary.errors, errors);
    });
  }
});

describe("timetable CSV checks", () => {
  const header = "weekday,period,start_time,end_time,subject,room,teacher,note";
  const cases: [string, string[], string[]][] = [
    [
      "an unknown weekday",
      [header, "MONDAY,1,08:00,08:45,Mathe", "Mo.x,2,08:50,09:35,Deutsch"],
      ["Zeile 3: Unbekannter Wochentag „Mo.x“."],
    ],
    ["Sunday", [header, "Sonntag,1,08:00,08:45,Mathe"], ["Zeile 2: Sonntag ist kein Schultag."]],
    [
      "a bad start time",
      [header, "MONDAY,1,8 Uhr,08:45,Mathe"],
      ["Zeile 2: Startzeit „8 Uhr“ ist keine Uhrzeit (HH:MM)."],
    ],
    [
      "an hour past 24",
      [header, "MONDAY,1,08:00,25:00,Mathe"],
      ["Zeile 2: Endzeit „25:00“ ist keine Uhrzeit (HH:MM)."],
    ],
    [
      "an end before the start",
      [header, "MONDAY,1,09:00,08:45,Mathe"],
      ["Zeile 2: Endzeit muss nach der Startzeit liegen."],
    ],
    ["a lesson without times", [header, "MONDAY,1,,,Mathe"], ["Zeile 2: Startzeit fehlt."]],
    ["a lesson without subject", [header, "MONDAY,1,08:00,08:45,"], ["Zeile 2: Fach fehlt."]],
    ["a subject without weekday", [header, ",1,08:00,08:45,Mathe"], ["Zeile 2: Wochentag fehlt."]],
    [
      "a period of zero",
      [header, "MONDAY,0,08:00,08:45,Mathe"],
      ["Zeile 2: Stunde „0“ ist keine positive ganze Zahl."],
    ],
    [
      "a subject that is too long",
      [header, `MONDAY,1,08:00,08:45,${"x".repeat(121)}`],
      ["Zeile 2: Fach ist zu lang (höchstens 120 Zeichen)."],
    ],
    [
      "too many columns",
      [header, "MONDAY,1,08:00,08:45,Mathe,R1,KUR,Notiz,extra"],
      ["Zeile 2: zu viele Spalten (9 statt 8)."],
    ],
    [
      "two lessons in one cell",
      [header, "MONDAY,1,08:00,08:45,Mathe", "TUESDAY,1,08:00,08:45,Kunst", "MONDAY,1,08:00,08:45,Deutsch"],
      ["Zeile 4: Montag 08:00-08:45 ist schon in Zeile 2 belegt."],
    ],
    [
      "a quote left open",
      [header, 'MONDAY,1,08:00,08:45,"Mathe'],
      ["Zeile 2: Anführungszeichen nicht geschlossen oder falsch gesetzt."],
    ],
    [
      "a header without needed columns",
      ["weekday,subject", "MONDAY,Mathe"],
      [
        "Spalte „start_time“ fehlt in der Kopfzeile.",
        "Spalte „end_time“ fehlt in der Kopfzeile.",
        "Zeile 2: Startzeit fehlt.",
      ],
    ],
    ["no lessons at all", [header, ",,,,Pause"], ["Die CSV enthält keine Unterrichtsstunden."]],
  ];
  for (const [name, lines, errors] of cases) {
    it(name, () => {
      assert.deepEqual(parseTimetableCsv(lines.join("\r\n")).summary.errors, errors);
    });
  }

  it("counts lines across quoted line breaks and blank lines", () => {
    const text = [header, 'MONDAY,1,08:00,08:45,Mathe,,,"zwei', 'Zeilen"', "", "TUESDAY,1,08:00,08:45,"].join("\n");
    assert.deepEqual(parseTimetableCsv(text).summary.errors, ["Zeile 5: Fach fehlt."]);
  });

  it("warns about unknown columns and differing periods, without blocking", () => {
    const preview = parseTimetableCsv(
      [
        "weekday,period,start_time,end_time,subject,farbe",
        "MONDAY,1,08:00,08:45,Mathe,rot",
        "TUESDAY,2,08:00,08:45,Kunst,blau",
      ].join("\n"),
    );
    assert.deepEqual(preview.summary.errors, []);
    assert.deepEqual(preview.summary.warnings, [
      "Spalte „farbe“ ist unbekannt und wird ignoriert.",
      "Zeile 3: Stunde 2 weicht von Stunde 1 aus Zeile 2 bei gleicher Zeit ab; es gilt Stunde 1.",
    ]);
    assert.deepEqual(
      preview.entries.map((e) => e.periodNumber),
      [1, 1],
    );
  });
});

describe("timetable store", () => {
  const today = "2024-10-08";
  const fresh = () =>
    new TimetableStore(
      structuredClone(demoTimetables("family-demo", today)) as TimetableData,
      "family-demo",
      () => new Date("2024-10-08T09:00:00Z"),
    );

  it("demo timetables apply from the school year's start and answer as their records", () => {
    assert.equal(schoolYearStart("2024-10-08"), "2024-09-01");
    assert.equal(schoolYearStart("2025-03-01"), "2024-09-01");
    const store = fresh();
    const effective = EffectiveTimetable.parse(store.effective("user-mia", today));
    assert.equal(effective.active, true);
    assert.equal(effective.version?.validFrom, "2024-09-01");
    assert.ok(effective.entries.some((e) => e.subject === "Mathematik" && e.weekday === "MONDAY"));
    TimetableDetail.parse(store.detail("tt-mia", today));
    assert.deepEqual(store.effective("user-anna", today), {
      date: today,
      timetable: null,
      version: null,
      entries: [],
      active: false,
      inactiveReason: null,
    });
  });

  it("a new version ends the open one the day before and refuses a second start on the same day", () => {
    const store = fresh();
    const v2 = store.createVersion("tt-mia", "2025-03-01", "user-anna");
    assert.equal(store.version("tt-mia", "ttv-mia-1").validTo, "2025-02-28");
    assert.equal(v2.validTo, null);
    const early = store.createVersion("tt-mia", "2025-01-01", "user-anna");
    assert.equal(early.validTo, "2025-02-28");
    assert.equal(store.version("tt-mia", "ttv-mia-1").validTo, "2024-12-31");
    assert.throws(
      () => store.createVersion("tt-mia", "2025-03-01", "user-anna"),
      (e: unknown) => e instanceof ApiFailure && e.status === 409,
    );
    assert.deepEqual(
      store.versionsOf("tt-mia").map((v) => v.validFrom),
      ["2025-03-01", "2025-01-01", "2024-09-01"],
    );
  });

  it("status follows versions, suspensions and deletion", () => {
    const store = fresh();
    const status = () => store.summaries("user-mia", today, "Mia")[0]!.status;
    assert.equal(status(), "ACTIVE");
    store.createSuspension("tt-mia", { from: "2024-10-07", to: "2024-10-18", reason: "Herbstferien" });
    assert.equal(status(), "MANUALLY_SUSPENDED");
    assert.equal(store.effective("user-mia", today).inactiveReason, "MANUALLY_SUSPENDED");
    store.updateVersion("tt-mia", "ttv-mia-1", "2024-09-30");
    assert.equal(status(), "ARCHIVED");
    store.createVersion("tt-mia", "2024-11-01", "user-anna");
    assert.equal(status(), "FUTURE");
    assert.equal(store.summaries("user-mia", today, "Mia")[0]!.nextVersion?.validFrom, "2024-11-01");
    store.deleteTimetable("tt-mia");
    assert.equal(status(), "INACTIVE");
    assert.throws(
      () => store.updateVersion("tt-mia", "ttv-mia-1", "2024-01-01"),
      /Gültig bis darf nicht vor Gültig ab liegen/,
    );
  });

  it("entries are checked as their input record; a lesson needs day and times", () => {
    const store = fresh();
    assert.throws(
      () => store.createEntry("ttv-mia-1", { entryType: "LESSON", subject: "Mathe" }),
      (e: unknown) =>
        e instanceof ApiFailure &&
        JSON.stringify(e.details).includes("weekday required for lessons") &&
        JSON.stringify(e.details).includes("startTime required for lessons"),
    );
    const pauseEntry = store.createEntry("ttv-mia-1", { entryType: "BREAK", position: 9 });
    assert.equal(pauseEntry.subject, "Pause");
    const updated = store.updateEntry(pauseEntry.id, { room: "  " });
    assert.equal(updated.room, null);
    assert.equal(store.deleteEntry(pauseEntry.id).id, pauseEntry.id);
    assert.throws(() => store.entry(pauseEntry.id), /gibt es nicht/);
  });

  it("copies a version's entries into a new version", () => {
    const store = fresh();
    const copy = store.copyVersion("tt-mia", "ttv-mia-1", "2025-02-01", "user-anna");
    assert.equal(copy.copiedFromVersionId, "ttv-mia-1");
    assert.equal(store.entriesOf(copy.id).length, store.entriesOf("ttv-mia-1").length);
    assert.equal(
      new Set([...store.entriesOf(copy.id), ...store.entriesOf("ttv-mia-1")].map((e) => e.id)).size,
      store.entriesOf("ttv-mia-1").length * 2,
    );
  });

  it("exports a version and imports it back as a new version", () => {
    const store = fresh();
    const csv = store.exportCsv("tt-mia", "ttv-mia-1");
    const detail = store.importCsv({ timetableId: "tt-mia", validFrom: "2025-02-01", csv }, "user-anna");
    const strip = (list: TimetableEntry[]) =>
      list.map(kept).sort((a, b) => a.position - b.position || String(a.weekday).localeCompare(String(b.weekday)));
    assert.deepEqual(strip(detail.entries), strip(store.entriesOf("ttv-mia-1")));
    assert.throws(
      () =>
        store.importCsv(
          { personId: "user-tom", name: "X", validFrom: "2025-02-01", csv: "MONDAY,1,9,10,M" },
          "user-anna",
        ),
      /Zeile 1/,
    );
  });

  it("suggestions: common subjects and those in use, rooms and teachers, sorted", () => {
    const s = fresh().suggestions();
    assert.ok(s.subjects.includes("Sachunterricht") && s.subjects.includes("Informatik"));
    assert.deepEqual(s.teachers.slice(0, 2), ["Fr. Kurz", "Fr. Sonne"]);
    assert.ok(s.rooms.includes("Turnhalle"));
  });
});

describe("WebUntis demo week", () => {
  it("starts on this week's Monday (next week's at the weekend) and marks a cancelled lesson", () => {
    const data = WebuntisTimetableRenderData.parse(
      demoWebuntisRenderData("2024-11-06", 14, new Date("2024-11-06T06:00:00Z")),
    );
    assert.deepEqual(
      data.days.map((d) => d.date),
      [
        "2024-11-04",
        "2024-11-05",
        "2024-11-06",
        "2024-11-07",
        "2024-11-08",
        "2024-11-11",
        "2024-11-12",
        "2024-11-13",
        "2024-11-14",
        "2024-11-15",
      ],
    );
    assert.equal(data.days[1]!.lessons[0]!.change?.kind, "CANCELLED");
    assert.equal(demoWebuntisRenderData("2024-11-09", 5, new Date()).days[0]!.date, "2024-11-11");
  });
});

describe("timetable routes", () => {
  let core: RunningStandin;
  before(async () => {
    core = await startStandin({
      port: 0,
      portMode: "ephemeral",
      visionSecret: null,
      staticDir: null,
      log: () => undefined,
    });
  });
  after(() => core.close());

  const api = (path: string, init: { method?: string; token?: string; body?: unknown } = {}) =>
    fetch(`${core.httpUrl}/api/v1${path}`, {
      method: init.method ?? "GET",
      headers: { "content-type": "application/json", ...(init.token ? { "x-session-token": init.token } : {}) },
      body: init.body === undefined ? undefined : JSON.stringify(init.body),
    });
  const login = async (userId: string, pin?: string) => {
    const res = await api("/auth/session/pin", { method: "POST", body: { userId, pin } });
    return ((await res.json()) as { data: { sessionToken: string } }).data.sessionToken;
  };
  const data = async (res: Response) => ((await res.json()) as { data: unknown }).data;

  it("reads the list, a person's day and the suggestions without a session", async () => {
    const list = await api("/timetables?userId=user-mia&date=2024-10-08");
    assert.equal(list.status, 200);
    const [summary] = (await data(list)) as { status: string; personName: string }[];
    assert.equal(summary!.personName, "Mia");
    const day = EffectiveTimetable.parse(await data(await api("/users/user-tom/timetable")));
    assert.equal(day.timetable?.name, "Grundschule am Park");
    assert.equal((await api("/timetables")).status, 400);
    assert.equal((await api("/timetables?userId=user-mia&date=morgen")).status, 400);
    assert.equal((await api("/users/nobody/timetable")).status, 404);
  });

  it("entry writes need a session of an administrator or of the person with 'timetable.edit'", async () => {
    const version = EffectiveTimetable.parse(await data(await api("/users/user-mia/timetable"))).version!;
    const body = {
      entryType: "LESSON",
      weekday: "SATURDAY",
      startTime: "09:00",
      endTime: "09:45",
      subject: "AG",
      position: 9,
    };
    const path = `/timetable-versions/${version.id}/entries`;
    assert.equal((await api(path, { method: "POST", body })).status, 401);
    assert.equal((await api(path, { method: "POST", body, token: await login("user-tom", "2468") })).status, 403);
    assert.equal((await api(path, { method: "POST", body, token: await login("user-ben", "5678") })).status, 403);
    const mia = await login("user-mia");
    const created = await api(path, { method: "POST", body, token: mia });
    assert.equal(created.status, 200);
    const id = ((await data(created)) as { id: string }).id;
    const bad = await api(`/timetable-entries/${id}`, { method: "PATCH", body: { subject: "" }, token: mia });
    assert.equal(bad.status, 400);
    assert.equal((await api(`/timetable-entries/${id}`, { method: "DELETE", token: mia })).status, 200);
    // Mia may not touch Tom's timetable.
    const tomVersion = EffectiveTimetable.parse(await data(await api("/users/user-tom/timetable"))).version!;
    assert.equal(
      (await api(`/timetable-versions/${tomVersion.id}/entries`, { method: "POST", body, token: mia })).status,
      403,
    );
  });

  it("managing timetables needs 'admin.timetables'; preview and export answer as the core does", async () => {
    const ben = await login("user-ben", "5678");
    assert.equal(
      (await api("/timetables/csv/preview", { method: "POST", body: { csv: "x" }, token: ben })).status,
      403,
    );
    const anna = await login("user-anna", "1234");
    const preview = TimetableCsvPreview.parse(
      await data(
        await api("/timetables/csv/preview", {
          method: "POST",
          body: { csv: "MONDAY,1,08:00,08:45,Mathe\nxx,2,09:00,09:45,Kunst" },
          token: anna,
        }),
      ),
    );
    assert.deepEqual(preview.summary.errors, ["Zeile 2: Unbekannter Wochentag „xx“."]);

    const version = EffectiveTimetable.parse(await data(await api("/users/user-mia/timetable"))).version!;
    const exportPath = `/timetables/tt-mia/export.csv?versionId=${encodeURIComponent(version.id)}`;
    assert.equal((await api(exportPath)).status, 401);
    const res = await api(exportPath, { token: anna });
    assert.equal(res.status, 200);
    assert.equal(res.headers.get("content-type"), "text/csv; charset=utf-8");
    assert.equal(res.headers.get("content-disposition"), 'attachment; filename="stundenplan.csv"');
    const bytes = new Uint8Array(await res.arrayBuffer());
    assert.deepEqual([...bytes.slice(0, 3)], [0xef, 0xbb, 0xbf]);
    assert.match(
      new TextDecoder("utf-8", { ignoreBOM: true }).decode(bytes),
      /^\uFEFFweekday,period,start_time,end_time,subject,room,teacher,note,row\r\nMontag,1,08:00,08:45,Mathematik,R 104,Fr\. Kurz,,1\r\n/,
    );
    assert.equal((await api("/timetables/tt-mia/export.csv?versionId=nope", { token: anna })).status, 404);
  });

  it("create, rename, delete and reactivate a timetable", async () => {
    const anna = await login("user-anna", "1234");
    const created = TimetableDetail.parse(
      await data(
        await api("/timetables", {
          method: "POST",
          body: { personId: "user-tom", name: "  Musikschule ", validFrom: "2025-01-01" },
          token: anna,
        }),
      ),
    );
    assert.equal(created.timetable.name, "Musikschule");
    assert.equal(created.versions.length, 1);
    const id = created.timetable.id;
    assert.equal((await api(`/timetables/${id}`, { method: "DELETE", token: anna })).status, 200);
    const listed = (await data(await api("/timetables?userId=user-tom"))) as {
      timetable: { id: string };
      status: string;
    }[];
    assert.equal(listed.find((s) => s.timetable.id === id)?.status, "INACTIVE");
    const back = await api(`/timetables/${id}`, { method: "PATCH", body: { active: true }, token: anna });
    assert.equal(((await data(back)) as { active: boolean }).active, true);
    assert.equal(
      (
        await api("/timetables", {
          method: "POST",
          body: { personId: "nobody", name: "X", validFrom: "2025-01-01" },
          token: anna,
        })
      ).status,
      404,
    );
  });
});
