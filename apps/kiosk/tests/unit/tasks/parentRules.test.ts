// Rules of the parent task and routine pages: the list's window, split, search and order; the
// forms read from a record or a copy source, their checks and their bodies.
import type { RoutineTemplate, User } from "@pellora/contracts";
import { describe, expect, it } from "vitest";

import {
  arrangeTemplates,
  checkRoutineForm,
  formFromTemplate,
  moveStep,
  NEW_ROUTINE_FORM,
  readRoutineCopy,
  routineBody,
  timeChip,
} from "../../../src/features/routines/routineRules";
import {
  arrangeTaskList,
  checkTaskForm,
  endOfTodayText,
  formFromCopy,
  localTextToIso,
  NEW_TASK_FORM,
  readCopySource,
  taskBody,
} from "../../../src/features/tasks/taskAdminRules";
import { zonedDate } from "../../../src/lib/zonedTime";
import { makeTask } from "./taskFixtures";

const NOW = new Date("2026-03-10T12:00:00Z");
const hoursAgo = (h: number) => new Date(NOW.getTime() - h * 3_600_000).toISOString();

describe("task list", () => {
  const tasks = [
    makeTask({ id: "old", titleSnapshot: "Uralt", dueAt: hoursAgo(96) }),
    makeTask({ id: "late", titleSnapshot: "Verpasst", dueAt: hoursAgo(48) }),
    makeTask({ id: "done", titleSnapshot: "Fertig", status: "COMPLETED", dueAt: hoursAgo(-2) }),
    makeTask({ id: "undated", titleSnapshot: "Ohne Zeit", updatedAt: hoursAgo(10) }),
    makeTask({ id: "stale", titleSnapshot: "Alt ohne Zeit", updatedAt: hoursAgo(80) }),
    makeTask({
      id: "b",
      titleSnapshot: "Bad putzen",
      dueAt: hoursAgo(-5),
      assigneeId: null,
      assigneeIds: ["tom", "mia"],
    }),
    makeTask({ id: "a", titleSnapshot: "Abwasch", dueAt: hoursAgo(-5), descriptionSnapshot: "Mit SPÜLI" }),
    makeTask({
      id: "grabbed",
      titleSnapshot: "Geschnappt",
      dueAt: hoursAgo(-6),
      assigneeId: "tom",
      assigneeIds: ["mia", "tom"],
    }),
  ];
  const ids = (list: { id: string }[]) => list.map((t) => t.id);

  it.each([
    ["everyone", "", "", ["undated", "a", "b", "grabbed"], ["late", "done"]],
    ["a candidate and a holder", "tom", "", ["b", "grabbed"], []],
    ["a candidate whose task another grabbed", "mia", "", ["undated", "a", "b"], ["late", "done"]],
    ["a search in lower case", "", "spüli", ["a"], []],
    ["a search of blanks only", "", "   ", ["undated", "a", "b", "grabbed"], ["late", "done"]],
    ["a search without matches", "", "Zoo", [], []],
  ])("for %s", (_, personId, search, active, past) => {
    const { active: a, past: p } = arrangeTaskList(tasks, { personId, search }, NOW);
    expect([ids(a), ids(p)]).toEqual([active, past]);
  });
});

describe("task form", () => {
  it("gives a task again due today 23:59 with no start, and no stars without a confirmation", () => {
    const copy = readCopySource({
      copyTask: makeTask({
        id: "t",
        verificationRequired: false,
        stars: 2,
        startsAt: hoursAgo(1),
        assigneeIds: ["tom"],
      }),
    });
    expect(copy).not.toBeNull();
    const form = formFromCopy(copy!, new Date(2026, 2, 10, 8, 0));
    expect(form).toMatchObject({ dueAt: "2026-03-10T23:59", startsAt: "", stars: 0, assigneeIds: ["tom"] });
  });

  it.each([
    [null],
    [{}],
    [{ copyTask: { id: "t", titleSnapshot: "x", assigneeIds: [1], verificationRequired: true, stars: 1 } }],
    [{ copyTask: { id: "t", titleSnapshot: "x", assigneeIds: [], verificationRequired: "ja", stars: 1 } }],
  ])("ignores a copy source that is not a task: %j", (state) => {
    expect(readCopySource(state)).toBeNull();
  });

  it.each([
    [{}, "Titel fehlt"],
    [{ title: "  " }, "Titel fehlt"],
    [{ title: "Müll" }, "Mindestens eine Person wählen"],
    [{ title: "Müll", assigneeIds: ["mia"], stars: 4 }, "Sterne müssen zwischen 0 und 3 liegen"],
    [{ title: "Müll", assigneeIds: ["mia"], stars: 3 }, null],
  ])("checks %j", (patch, message) => {
    expect(checkTaskForm({ ...NEW_TASK_FORM, ...patch })).toBe(message);
  });

  it("sends trimmed texts, the family's times as UTC instants and no stars without a confirmation", () => {
    const body = taskBody({
      ...NEW_TASK_FORM,
      title: " Müll ",
      description: "  ",
      assigneeIds: ["mia"],
      dueAt: endOfTodayText(zonedDate(2026, 2, 10, 8)),
      verificationRequired: false,
      stars: 2,
    });
    expect(body).toEqual({
      title: "Müll",
      description: null,
      assigneeIds: ["mia"],
      dueAt: "2026-03-10T22:59:00.000Z",
      startsAt: null,
      verificationRequired: false,
      stars: 0,
    });
    expect(localTextToIso("2026-02-30T10:00")).toBeNull();
    expect(localTextToIso("gestern")).toBeNull();
  });
});

const template = (fields: Partial<RoutineTemplate>): RoutineTemplate => ({
  id: "rt",
  familyId: "f",
  title: "Morgen",
  description: null,
  assigneeIds: ["mia"],
  recurrenceRule: null,
  verificationRequired: false,
  visibleFromTime: null,
  visibleUntilTime: null,
  active: true,
  createdBy: "anna",
  createdAt: "2026-01-01T00:00:00Z",
  updatedAt: "2026-01-01T00:00:00Z",
  steps: [
    { id: "s2", routineTemplateId: "rt", title: "Zwei", position: 1, required: false },
    { id: "s1", routineTemplateId: "rt", title: "Eins", position: 0, required: true },
  ],
  ...fields,
});

describe("routine form", () => {
  it("reads a template with only an until time as always visible, and saving drops that time", () => {
    const form = formFromTemplate(template({ visibleUntilTime: "09:00" }));
    expect(form).toMatchObject({ timeMode: "always", visibleFromTime: "07:00", visibleUntilTime: "09:00" });
    expect(form.steps).toEqual([
      { title: "Eins", required: true },
      { title: "Zwei", required: false },
    ]);
    expect(routineBody(form)).toMatchObject({
      visibleFromTime: null,
      visibleUntilTime: null,
      recurrenceRule: "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
    });
  });

  it("duplicates a template under its title with ' Kopie' and the same steps", () => {
    const copy = readRoutineCopy({ routine: template({ visibleFromTime: "06:00", visibleUntilTime: "07:00" }) });
    expect(copy).toMatchObject({ title: "Morgen Kopie", timeMode: "window" });
    expect(copy!.steps.map((s) => s.title)).toEqual(["Eins", "Zwei"]);
    expect(readRoutineCopy({ routine: null })).toBeNull();
  });

  it.each([
    [{ title: " " }, "Titel fehlt"],
    [{}, "Mindestens eine Person wählen"],
    [{ assigneeIds: ["mia"], steps: [] }, "Mindestens ein Schritt fehlt"],
    [{ assigneeIds: ["mia"], steps: [{ title: " ", required: true }] }, "Leere Schritte ausfüllen oder entfernen"],
    [{ assigneeIds: ["mia"], recurrenceMode: "custom", customDays: [] }, "Mindestens einen Wochentag wählen"],
    [
      { assigneeIds: ["mia"], visibleFromTime: "08:01", visibleUntilTime: "08:00" },
      "Endzeit muss nach Startzeit liegen",
    ],
    [{ assigneeIds: ["mia"], visibleFromTime: "08:00", visibleUntilTime: "08:00" }, null],
    [{ assigneeIds: ["mia"], timeMode: "from", visibleFromTime: "09:00", visibleUntilTime: "08:00" }, null],
  ])("checks %j", (patch, message) => {
    expect(checkRoutineForm({ ...NEW_ROUTINE_FORM, ...(patch as object) })).toBe(message);
  });

  it("moves steps within the list and not past its ends", () => {
    expect(moveStep(["a", "b", "c"], 0, -1)).toEqual(["a", "b", "c"]);
    expect(moveStep(["a", "b", "c"], 2, 1)).toEqual(["a", "b", "c"]);
    expect(moveStep(["a", "b", "c"], 2, -1)).toEqual(["a", "c", "b"]);
  });

  it("lists by title, then by the first person's name; filters by person; shows the time chip", () => {
    const users = [
      { id: "tom", displayName: "Tom" },
      { id: "mia", displayName: "Mia" },
    ] as User[];
    const list = [
      template({ id: "1", title: "Zimmer", assigneeIds: ["tom"] }),
      template({ id: "2", title: "Abend", assigneeIds: ["tom"] }),
      template({ id: "3", title: "Abend", assigneeIds: ["mia", "tom"] }),
      template({ id: "4", title: "Abend", assigneeIds: [] }),
    ];
    expect(arrangeTemplates(list, users, "").map((t) => t.id)).toEqual(["3", "2", "4", "1"]);
    expect(arrangeTemplates(list, users, "mia").map((t) => t.id)).toEqual(["3"]);
    expect([
      timeChip({ visibleFromTime: "07:00", visibleUntilTime: "08:00" }),
      timeChip({ visibleFromTime: "07:00", visibleUntilTime: null }),
      timeChip({ visibleFromTime: null, visibleUntilTime: "08:00" }),
    ]).toEqual(["07:00 bis 08:00", "Ab 07:00", "Immer sichtbar"]);
  });
});
