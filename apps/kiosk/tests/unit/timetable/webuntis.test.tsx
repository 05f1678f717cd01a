import {
  type WebuntisDay,
  type WebuntisLesson,
  type WebuntisLessonChange,
  type WebuntisTimetableRenderData,
  WebuntisTimetableSettings,
  type WidgetStatus,
} from "@pellora/contracts";
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import {
  fetchTime,
  lessonLabel,
  lessonMarking,
  longDate,
  minutesToTime,
  shortDate,
} from "../../../src/features/timetable/webuntis/format";
import {
  WebuntisTimetableWidget,
  type WebuntisWidgetRecord,
} from "../../../src/features/timetable/webuntis/WebuntisTimetableWidget";
import { assignLanes, timeSlots, weekColumns } from "../../../src/features/timetable/webuntis/week";
import { zonedDate } from "../../../src/lib/zonedTime";

// Page tests render whole pages; on a busy machine the first one also pays for loading them.
vi.setConfig({ testTimeout: 20_000 });

afterEach(cleanup);

let nextId = 1;
const hm = (t: string) => Number(t.slice(0, 2)) * 60 + Number(t.slice(3));
function lesson(date: string, start: string, end: string, patch: Partial<WebuntisLesson> = {}): WebuntisLesson {
  return {
    id: nextId++,
    date,
    startMinutes: hm(start),
    endMinutes: hm(end),
    lessonNumber: null,
    subject: "M",
    topic: null,
    room: null,
    teacher: null,
    change: null,
    ...patch,
  };
}
const change = (
  kind: WebuntisLessonChange["kind"],
  patch: Partial<WebuntisLessonChange> = {},
): WebuntisLessonChange => ({
  code: "",
  label: null,
  kind,
  info: null,
  ...patch,
});
const day = (date: string, weekday: WebuntisDay["weekday"], lessons: WebuntisLesson[]): WebuntisDay => ({
  date,
  weekday,
  lessons,
});

describe("texts", () => {
  it.each([
    [0, "00:00"],
    [495, "08:15"],
    [1440, "24:00"],
  ])("minutes %i read %s", (m, text) => expect(minutesToTime(m)).toBe(text));

  it.each([
    ["2024-11-03", "03.11.", "Sonntag, 03.11."],
    ["", "", ""],
    ["03.11.2024", "03.11.2024", "03.11.2024"],
    ["2024-02-30", "30.02.", "2024-02-30"],
  ])("date %s: short %s, long %s", (date, short, long) => {
    expect(shortDate(date)).toBe(short);
    expect(longDate(date)).toBe(long);
  });

  it("fetch time is the family's HH:MM or '-'", () => {
    const moment = zonedDate(2024, 10, 4, 7, 5);
    expect(fetchTime(moment.toISOString())).toBe("07:05");
    expect(fetchTime(null)).toBe("-");
    expect(fetchTime("gestern")).toBe("-");
  });

  it.each<[Partial<WebuntisLesson>, string]>([
    [{ lessonNumber: 3, subject: null, topic: "Brüche" }, "3. Unterricht: Brüche"],
    [{ lessonNumber: 0, subject: "D" }, "D"],
    [{ lessonNumber: null, subject: "", topic: null }, "Unterricht"],
  ])("label of %o is %s", (patch, label) => {
    expect(lessonLabel({ lessonNumber: null, subject: null, topic: null, ...patch })).toBe(label);
  });

  it.each<
    [
      string,
      WebuntisLessonChange | null,
      boolean,
      { dataChange: string; tone: string; badge: string | null; shifted: boolean },
    ]
  >([
    [
      "cancelled",
      change("CANCELLED"),
      true,
      { dataChange: "CANCELLED", tone: "cancelled", badge: null, shifted: false },
    ],
    [
      "highlighting off",
      change("CANCELLED"),
      false,
      { dataChange: "NONE", tone: "plain", badge: null, shifted: false },
    ],
    [
      "irregular labelled Änderung: amber, no badge",
      change("IRREGULAR", { label: "Änderung" }),
      true,
      { dataChange: "IRREGULAR", tone: "changed", badge: null, shifted: false },
    ],
    [
      "irregular without label or code: fallback Änderung, not shown",
      change("IRREGULAR"),
      true,
      { dataChange: "IRREGULAR", tone: "changed", badge: null, shifted: false },
    ],
    [
      "replaced without label: its code",
      change("REPLACED", { code: "SUBST" }),
      true,
      { dataChange: "REPLACED", tone: "changed", badge: "SUBST", shifted: false },
    ],
    [
      "replaced without label and code: Wechsel",
      change("REPLACED"),
      true,
      { dataChange: "REPLACED", tone: "changed", badge: "Wechsel", shifted: false },
    ],
    [
      "replaced labelled Entfall: no badge",
      change("REPLACED", { label: "Entfall" }),
      true,
      { dataChange: "REPLACED", tone: "changed", badge: null, shifted: false },
    ],
    [
      "shifted: no badge, shifted time",
      change("SHIFTED", { label: "Verlegt" }),
      true,
      { dataChange: "SHIFTED", tone: "changed", badge: null, shifted: true },
    ],
    ["no change", null, true, { dataChange: "NONE", tone: "plain", badge: null, shifted: false }],
  ])("marking: %s", (_name, c, highlight, expected) => {
    expect(lessonMarking(lesson("2024-11-04", "08:00", "08:45", { change: c }), highlight)).toMatchObject(expected);
  });

  it("an info equal to the label is not repeated", () => {
    const l = lesson("2024-11-04", "08:00", "08:45", { subject: "M", change: change("REPLACED", { info: "M" }) });
    expect(lessonMarking(l, true).info).toBeNull();
    expect(lessonMarking({ ...l, change: change("REPLACED", { info: "Raum 12" }) }, true).info).toBe("Raum 12");
  });
});

describe("week layout", () => {
  it("joins the lessons of two weeks per weekday and keeps the first week's date", () => {
    const days = [
      day("2024-11-04", "MONDAY", [lesson("2024-11-04", "08:00", "08:45")]),
      day("2024-11-05", "TUESDAY", []),
      day("2024-11-09", null, [lesson("2024-11-09", "08:00", "08:45")]),
      day("2024-11-11", "MONDAY", [lesson("2024-11-11", "09:00", "09:45")]),
    ];
    const columns = weekColumns(days);
    expect(columns.map((c) => [c.weekday, c.date, c.lessons.map((l) => l.date)])).toEqual([
      ["MONDAY", "2024-11-04", ["2024-11-04", "2024-11-11"]],
    ]);
  });

  it("slots: one per distinct start, breaks for gaps of five minutes or more only", () => {
    const lessons = [
      lesson("d", "08:00", "09:30"),
      lesson("d", "08:00", "08:45"),
      lesson("d", "08:45", "09:30"),
      lesson("d", "09:50", "10:35"),
      lesson("d", "10:39", "11:20"),
    ];
    expect(timeSlots(lessons)).toEqual([
      { kind: "lesson", start: 480 },
      { kind: "lesson", start: 525 },
      { kind: "break", start: 570, end: 590 },
      { kind: "lesson", start: 590 },
      { kind: "lesson", start: 639 },
    ]);
  });

  it("overlapping lessons take lanes of their own", () => {
    const a = lesson("d", "08:00", "08:45");
    const b = lesson("d", "08:15", "09:00");
    const c = lesson("d", "08:45", "09:30");
    const { lanes, laneOf } = assignLanes([a, b, c]);
    expect(lanes).toBe(2);
    expect([laneOf.get(a.id), laneOf.get(b.id), laneOf.get(c.id)]).toEqual([0, 1, 0]);
  });
});

describe("WebuntisTimetableWidget", () => {
  const renderData = (days: WebuntisDay[], patch: object = {}) => ({
    days,
    schoolLabel: "Gymnasium Nord",
    className: "5b",
    lastFetchedAt: null,
    connectionOk: true,
    generatedAt: "2024-11-04T06:00:00Z",
    ...patch,
  });
  const cancelled = lesson("2024-11-04", "08:00", "08:45", {
    lessonNumber: 1,
    subject: "Mathe",
    teacher: "KUR",
    teacherName: "Frau Kurz",
    change: change("CANCELLED", { label: "Entfall", info: "Lehrkraft krank" }),
  });
  const plain = lesson("2024-11-05", "08:00", "08:45", { lessonNumber: 1, subject: "Deutsch", room: "R12" });
  const week = [day("2024-11-04", "MONDAY", [cancelled]), day("2024-11-05", "TUESDAY", [plain])];

  /** The widget as the records read it, with `status` READY unless given. */
  const widgetOf = ({
    status = "READY",
    settings = {},
    renderData,
  }: {
    status?: WidgetStatus;
    settings?: object;
    renderData: WebuntisTimetableRenderData | null;
  }): WebuntisWidgetRecord => ({
    status,
    settings: WebuntisTimetableSettings.parse(settings),
    renderData,
  });

  it.each<[string, Parameters<typeof widgetOf>[0], string]>([
    [
      "configuration missing",
      { status: "CONFIG_REQUIRED", renderData: renderData(week) },
      "Bitte WebUntis-Verbindung unter Elternmodus → Externe Verbindungen anlegen und dort im Widget-Dropdown aktivieren.",
    ],
    ["no data yet", { renderData: null }, "Stundenplan wird geladen."],
    [
      "no days, unavailable",
      { status: "UNAVAILABLE", renderData: renderData([]) },
      "Stundenplan derzeit nicht verfügbar.",
    ],
    ["no days, day view", { settings: { view: "DAY" }, renderData: renderData([]) }, "Keine Stunden."],
    ["no days, week view", { renderData: renderData([]) }, "Keine Stunden im Zeitraum."],
  ])("%s", (_name, widget, text) => {
    render(<WebuntisTimetableWidget widget={widgetOf(widget)} />);
    expect(screen.getByText(text)).toBeTruthy();
  });

  it("marks the cancelled lesson in the week table and opens its details", async () => {
    render(
      <WebuntisTimetableWidget
        widget={widgetOf({ status: "STALE", renderData: renderData(week, { connectionOk: false }) })}
      />,
    );
    expect(screen.getByTestId("webuntis-timetable-week")).toBeTruthy();
    expect(screen.getByTestId("webuntis-timetable-updated").textContent).toBe(
      "Daten veraltetWebUntis nicht erreichbarStand: -",
    );
    const card = screen.getByTestId(`webuntis-lesson-${cancelled.id}`);
    expect(card.dataset.change).toBe("CANCELLED");
    expect(card.textContent).toBe("1. Mathe08:00 - 08:45 · Lehrkraft krank");
    expect(screen.getByTestId(`webuntis-lesson-${plain.id}`).dataset.change).toBe("NONE");
    fireEvent.click(card);
    const dialog = await screen.findByRole("dialog", { name: "1. Mathe" });
    const lines = Array.from(dialog.querySelectorAll("dt")).map(
      (dt) => `${dt.textContent}=${dt.nextElementSibling?.textContent}`,
    );
    expect(lines).toEqual([
      "Zeit=08:00 - 08:45 Uhr, Montag, 04.11.",
      "Stunde=1",
      "Fach=Mathe",
      "Lehrer=Frau Kurz",
      "Ort=-",
      "Änderung=Entfall - Lehrkraft krank",
    ]);
    fireEvent.click(within(dialog).getByTestId("webuntis-lesson-detail-close"));
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(card);
    fireEvent.click(await screen.findByTestId("webuntis-lesson-detail-backdrop"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("with highlighting off nothing is marked, but the details still name the change", async () => {
    render(
      <WebuntisTimetableWidget
        widget={widgetOf({ settings: { highlightChanges: false }, renderData: renderData(week) })}
      />,
    );
    expect(screen.getAllByTestId(/^webuntis-lesson-\d+$/).map((c) => c.dataset.change)).toEqual(["NONE", "NONE"]);
    fireEvent.click(screen.getByTestId(`webuntis-lesson-${cancelled.id}`));
    expect(await screen.findByText("Entfall - Lehrkraft krank")).toBeTruthy();
  });

  it("the time grid spans a long lesson over two slots and shows breaks", () => {
    const long = lesson("2024-11-04", "08:00", "09:30");
    const t1 = lesson("2024-11-05", "08:00", "08:45");
    const t2 = lesson("2024-11-05", "08:45", "09:30");
    const after = lesson("2024-11-05", "09:50", "10:35");
    render(
      <WebuntisTimetableWidget
        widget={widgetOf({
          settings: { separateTimes: true },
          renderData: renderData([day("2024-11-04", "MONDAY", [long]), day("2024-11-05", "TUESDAY", [t1, t2, after])]),
        })}
      />,
    );
    expect(screen.getByTestId("webuntis-time-header").textContent).toBe("Zeit");
    expect(screen.getByTestId("webuntis-time-480").textContent).toBe("08:00");
    expect(screen.getByTestId(`webuntis-time-cell-${long.id}`).style.gridRow).toBe("2 / span 2");
    expect(screen.getByTestId("webuntis-break-2").textContent).toBe("Pause09:30 - 09:50");
  });

  it("the day list shows every day, with 'Keine Einträge.' for an empty one", () => {
    render(
      <WebuntisTimetableWidget
        widget={widgetOf({
          settings: { orientation: "VERTICAL" },
          renderData: renderData([...week, day("2024-11-06", "WEDNESDAY", [])]),
        })}
      />,
    );
    const list = screen.getByTestId("webuntis-timetable-vertical");
    expect(Array.from(list.querySelectorAll("h4")).map((h) => h.textContent)).toEqual([
      "Montag 04.11.",
      "Dienstag 05.11.",
      "Mittwoch 06.11.",
    ]);
    expect(within(list).getByText("Keine Einträge.")).toBeTruthy();
  });
});
