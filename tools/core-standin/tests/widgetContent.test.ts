import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import {
  CalendarRenderData,
  FamilyDashboard,
  LibraryLoansRenderData,
  PcaCanteenRenderData,
  PersonalDashboard,
  TimetableRenderData,
  WebuntisTimetableRenderData,
  type Widget,
} from "@pellora/contracts";

import { loanStatus } from "../src/routes/widgetContent";
import { familyToday } from "../src/seed";
import type { RunningStandin } from "../src/server";
import { call, signIn, startTestStandin } from "./helpers";

describe("widget content", () => {
  let core: RunningStandin;
  before(async () => {
    core = await startTestStandin();
  });
  after(() => core.close());

  const familyWidgets = async () =>
    FamilyDashboard.parse((await call(core, "GET", "/dashboard/family")).body.data).widgets!;
  const ofType = (widgets: Widget[], type: string) => widgets.find((w) => w.widgetType === type)!;
  const today = familyToday("Europe/Berlin");

  it("gives every calendar, timetable, library and canteen widget content that matches its record", async () => {
    const widgets = await familyWidgets();
    const schemas = [
      ["calendar.agenda", CalendarRenderData],
      ["calendar.view", CalendarRenderData],
      ["timetable.view", TimetableRenderData],
      ["timetable.webuntis", WebuntisTimetableRenderData],
      ["library.loans", LibraryLoansRenderData],
      ["canteen.pca", PcaCanteenRenderData],
    ] as const;
    for (const [type, schema] of schemas) {
      const widget = ofType(widgets, type);
      assert.equal(widget.status, "READY", type);
      assert.ok(schema.safeParse(widget.renderData).success, type);
    }
  });

  it("keeps the agenda to the chosen number of upcoming events, in order", async () => {
    const agenda = CalendarRenderData.parse(ofType(await familyWidgets(), "calendar.agenda").renderData);
    assert.ok(agenda.events.length > 0 && agenda.events.length <= 5);
    const starts = agenda.events.map((e) => Date.parse(e.startAt));
    assert.deepEqual(
      starts,
      [...starts].sort((a, b) => a - b),
    );
    const lastHour = Date.now() - 60 * 60_000;
    assert.ok(agenda.events.every((e) => Date.parse(e.endAt) > lastHour));
    assert.ok(agenda.calendars.length > 0);
  });

  it("marks loans by their return date and orders them by it", async () => {
    const library = LibraryLoansRenderData.parse(ofType(await familyWidgets(), "library.loans").renderData);
    assert.equal(library.accounts.length, 2);
    const dates = library.loans.map((l) => l.dueDate);
    assert.deepEqual(dates, [...dates].sort());
    for (const loan of library.loans) assert.equal(loan.status, loanStatus(loan.dueDate, today));
    assert.ok(library.loans.some((l) => l.status === "OVERDUE"));
    const mia = library.accounts.find((a) => a.name === "Stadtbücherei Mia")!;
    assert.equal(mia.totalLoans, 3);
    assert.ok(mia.nextDueDate! < today);
  });

  it("lists only coming reservations and bookings of the booking window", async () => {
    const canteen = PcaCanteenRenderData.parse(ofType(await familyWidgets(), "canteen.pca").renderData);
    assert.equal(canteen.accounts.length, 2);
    for (const account of canteen.accounts) {
      assert.ok(account.reservations.length > 0);
      assert.ok(account.reservations.every((r) => r.date > today));
      assert.ok(account.bookings.every((b) => b.date <= today));
      assert.equal(account.reservationCount, account.reservations.length);
      assert.equal(account.bookingCount, account.bookings.length);
    }
  });

  it("shows a child's own timetable on the child's board", async () => {
    for (const [userId, name] of [
      ["user-mia", "Gymnasium Nord"],
      ["user-tom", "Grundschule am Park"],
    ]) {
      const board = PersonalDashboard.parse((await call(core, "GET", `/dashboard/users/${userId}`)).body.data);
      const timetable = TimetableRenderData.parse(ofType(board.widgets!, "timetable.view").renderData);
      assert.equal(timetable.effective?.timetable?.name, name);
    }
  });

  it("gives the widgets of a board's draft their content while it is edited", async () => {
    const token = await signIn(core, "user-anna", "1234");
    const scope = { type: "USER", userId: "user-tom" };
    assert.equal((await call(core, "POST", "/dashboard-layouts/edit", { token, body: scope })).status, 200);
    const answer = await call(core, "GET", "/dashboard-layouts?scopeType=USER&userId=user-tom&status=DRAFT", { token });
    const widgets = (answer.body.data as { widgets: Widget[] }).widgets;
    const timetable = TimetableRenderData.parse(ofType(widgets, "timetable.view").renderData);
    assert.equal(timetable.effective?.timetable?.name, "Grundschule am Park");
    assert.ok(LibraryLoansRenderData.safeParse(ofType(widgets, "library.loans").renderData).success);
    assert.equal((await call(core, "DELETE", "/dashboard-layouts/draft", { token, body: scope })).status, 200);
  });

  it("asks for a connection when the chosen accounts do not exist", async () => {
    const token = await signIn(core, "user-anna", "1234");
    const scope = { type: "FAMILY" };
    const draft = (await call(core, "POST", "/dashboard-layouts/edit", { token, body: scope })).body.data as {
      widgets: Widget[];
    };
    for (const [type, key] of [
      ["library.loans", "accountIds"],
      ["canteen.pca", "integrationIds"],
    ] as const) {
      const widget = ofType(draft.widgets, type);
      const patch = { settings: { ...widget.settings, [key]: ["gone"] } };
      assert.equal((await call(core, "PATCH", `/widgets/${widget.id}`, { token, body: patch })).status, 200);
    }
    assert.equal((await call(core, "POST", "/dashboard-layouts/publish", { token, body: scope })).status, 200);
    const widgets = await familyWidgets();
    for (const type of ["library.loans", "canteen.pca"]) {
      assert.equal(ofType(widgets, type).status, "CONFIG_REQUIRED");
      assert.equal(ofType(widgets, type).renderData, null);
    }
  });

  it("tells a loan's state from its return date", () => {
    const cases: [string, string][] = [
      ["2026-03-09", "OVERDUE"],
      ["2026-03-10", "DUE_SOON"],
      ["2026-03-13", "DUE_SOON"],
      ["2026-03-14", "OK"],
    ];
    for (const [due, status] of cases) assert.equal(loanStatus(due, "2026-03-10"), status, due);
  });
});
