// The parent area's task, routine and calendar pages of the built app against the stand-in core,
// in Chromium on a 1280x800 touch screen, signed in as Anna (parent, "admin"): a task created,
// given again and edited; a routine with custom days, a time and steps, and a duplicate; a Google
// account connected through the stand-in's fake sign-in and one of its calendars imported; a
// failing sync shown with its message and retried after reconnecting; a calendar's events edited
// and added in its event dialog; a person's calendar rights taken away, which the event dialog on
// the family calendar then shows.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { berlinToday } from "./berlinClock";
import { control, takeConsoleErrors } from "./harness.mjs";
import { signInAtGuard, signInByDialog } from "./kioskSignIn";
import { standinSession } from "./session";

const session = standinSession({ shots: "parent-admin" });

const app = () => `${session.ready.httpUrl}/f/demo`;

async function open(path: string): Promise<Page> {
  const page = await session.open(`${app()}${path}`, { zone: "Europe/Berlin", touch: true });
  await signInAtGuard(page, `${app()}${path}`);
  return page;
}

const shoot = (page: Page, name: string) => session.shoot(page, name, { animations: "disabled", fullPage: true });

async function api(method: string, path: string, token: string | null, body?: unknown) {
  const res = await fetch(`${session.ready.httpUrl}/api/v1${path}`, {
    method,
    headers: { "content-type": "application/json", ...(token ? { "x-session-token": token } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: res.status, body: (await res.json()) as { data: unknown } };
}

async function tokenOf(userId: string, pin: string): Promise<string> {
  const answer = await api("POST", "/auth/session/pin", null, { userId, pin });
  return (answer.body.data as { sessionToken: string }).sessionToken;
}

/** Controls on the page that a finger cannot hit (smaller than 44 px). */
const smallControls = (page: Page) =>
  page.$$eval("main button, main a, main select, main input:not([type=checkbox]):not([type=radio])", (nodes) =>
    nodes
      .map((n) => ({ name: n.getAttribute("aria-label") ?? n.textContent, r: n.getBoundingClientRect() }))
      .filter(({ r }) => r.width > 0 && (r.height < 44 || r.width < 44))
      .map(({ name }) => name),
  );

describe("parent task pages", () => {
  it("creates a task, gives it again to another child, edits the copy; both are listed", async () => {
    const page = await open("/parents/tasks");
    await page.getByRole("heading", { name: "Aufgaben", exact: true }).waitFor();
    await page.locator('[data-testid^="task-row-"]').first().waitFor();
    await shoot(page, "tasks-list");
    expect(await smallControls(page)).toEqual([]);

    await page.getByTestId("tasks-new-button").click();
    await page.getByRole("heading", { name: "Neue Aufgabe" }).waitFor();
    await page.getByTestId("task-save-button").click();
    expect(await page.getByTestId("task-form-error").textContent()).toBe("Titel fehlt");
    await page.getByTestId("task-title-input").fill("Altpapier wegbringen");
    await page.getByTestId("task-save-button").click();
    expect(await page.getByTestId("task-form-error").textContent()).toBe("Mindestens eine Person wählen");
    await page.getByTestId("assignee-toggle-user-mia").click();
    await page.getByTestId("task-due-today-button").click();
    await page.getByTestId("task-stars-cycle-button").click();
    await page.getByTestId("task-stars-cycle-button").click();
    expect(await page.getByTestId("task-stars-count").textContent()).toBe("2 / 3");
    await shoot(page, "task-new");
    await page.getByTestId("task-save-button").click();
    await page.waitForURL(`${app()}/parents/tasks`);

    const rows = page.locator('[data-testid^="task-row-"]', { hasText: "Altpapier" });
    await rows.first().waitFor();
    await rows.first().getByRole("button", { name: "Aufgabe nochmal zuweisen" }).click();
    await page.waitForURL(`${app()}/parents/tasks/new`);
    expect(await page.getByTestId("task-title-input").inputValue()).toBe("Altpapier wegbringen");
    expect(await page.getByTestId("task-stars-count").textContent()).toBe("2 / 3");
    await page.getByTestId("assignee-toggle-user-mia").click();
    await page.getByTestId("assignee-toggle-user-tom").click();
    await page.getByTestId("task-save-button").click();
    await page.waitForURL(`${app()}/parents/tasks`);
    await expect.poll(() => rows.count()).toBe(2);

    const token = await tokenOf("user-anna", "1234");
    const tasks = (await api("GET", "/tasks", token)).body.data as {
      id: string;
      titleSnapshot: string;
      assigneeIds: string[];
      assigneeId: string | null;
      stars: number;
    }[];
    const copy = tasks.find((t) => t.titleSnapshot === "Altpapier wegbringen" && t.assigneeIds[0] === "user-tom")!;
    expect(copy).toMatchObject({ assigneeId: "user-tom", stars: 2 });

    await page.getByTestId(`task-row-${copy.id}`).getByRole("button", { name: "Aufgabe bearbeiten" }).click();
    await page.getByRole("heading", { name: "Aufgabe bearbeiten" }).waitFor();
    await expect.poll(() => page.getByTestId("task-title-input").inputValue()).toBe("Altpapier wegbringen");
    await page.getByTestId("task-title-input").fill("Altpapier und Glas wegbringen");
    await page.getByText("Bestätigung nötig").click();
    await shoot(page, "task-edit");
    await page.getByTestId("task-save-button").click();
    await page.waitForURL(`${app()}/parents/tasks`);
    await page.getByTestId(`task-row-${copy.id}`).getByText("Altpapier und Glas wegbringen").waitFor();
    expect(await rows.count()).toBe(2);
    const edited = (await api("GET", `/tasks/${copy.id}`, token)).body.data as { stars: number };
    expect(edited.stars).toBe(0);

    await page.getByTestId("task-search-input").fill("  GLAS ");
    await expect.poll(() => page.locator('[data-testid^="task-row-"]').count()).toBe(1);
    await shoot(page, "tasks-search");
    await page.close();
  });
});

describe("parent routine pages", () => {
  it("creates a routine on chosen days with a start time and steps, then duplicates it", async () => {
    const page = await open("/parents/routines");
    await page.getByTestId("routine-template-row-rtpl-mia-morning").waitFor();
    await shoot(page, "routines-list");
    expect(await smallControls(page)).toEqual([]);

    await page.getByTestId("routines-new-button").click();
    await page.getByTestId("routine-title-input").fill("Training");
    await page.getByTestId("assignee-toggle-user-tom").click();
    await page.getByTestId("routine-recurrence-custom").click();
    for (const day of ["MO", "TU", "WE", "TH", "FR"]) await page.getByTestId(`routine-day-${day}`).click();
    await page.getByTestId("routine-save-button").click();
    expect(await page.getByTestId("routine-form-error").textContent()).toBe("Mindestens einen Wochentag wählen");
    await page.getByTestId("routine-day-TH").click();
    await page.getByTestId("routine-day-TU").click();
    expect(await page.getByTestId("routine-next-days").textContent()).toMatch(/^Nächste Tage: (Di|Do)/);
    await page.getByTestId("routine-time-from").click();
    await page.getByLabel("Anzeigen ab").fill("16:30");
    await page.getByRole("button", { name: "Schritt", exact: true }).click();
    await page.getByTestId("routine-step-input-3").fill("Trinkflasche füllen");
    await page.getByRole("button", { name: "Schritt nach oben" }).nth(3).click();
    await page.getByRole("button", { name: "Schritt entfernen" }).first().click();
    await shoot(page, "routine-new");
    await page.getByTestId("routine-save-button").click();
    await page.waitForURL(`${app()}/parents/routines`);

    const card = page.locator('[data-testid^="routine-template-row-"]', { hasText: "Training" });
    await card.waitFor();
    expect(await card.textContent()).toContain("Do, Di");
    expect(await card.textContent()).toContain("Ab 16:30");
    expect(await card.textContent()).toContain("Schulbrot einpacken, Trinkflasche füllen, Zähne putzen");
    const token = await tokenOf("user-anna", "1234");
    const stored = ((await api("GET", "/routine-templates", token)).body.data as Record<string, unknown>[]).find(
      (t) => t.title === "Training",
    )!;
    expect(stored).toMatchObject({
      recurrenceRule: "FREQ=WEEKLY;BYDAY=TH,TU",
      visibleFromTime: "16:30",
      visibleUntilTime: null,
      assigneeIds: ["user-tom"],
    });

    await card.getByRole("button", { name: "Routine duplizieren" }).click();
    await expect.poll(() => page.getByTestId("routine-title-input").inputValue()).toBe("Training Kopie");
    expect(await page.getByTestId("routine-day-TH").getAttribute("aria-pressed")).toBe("true");
    await page.getByTestId("routine-save-button").click();
    await page.waitForURL(`${app()}/parents/routines`);
    await page.locator('[data-testid^="routine-template-row-"]', { hasText: "Training Kopie" }).waitFor();
    await shoot(page, "routines-after");
    await page.close();
  });
});

describe("calendar administration", () => {
  it("connects the fake Google account and imports one of its calendars", async () => {
    const page = await open("/parent/calendars/new");
    await page.getByText("Google Kalender", { exact: true }).click();
    await page.getByTestId("google-create-url").click();
    await page.getByTestId("google-open-url").waitFor();
    await page.getByTestId("google-waiting").waitFor();
    await shoot(page, "google-waiting");
    const [signIn] = await Promise.all([
      session.context.waitForEvent("page"),
      page.getByTestId("google-open-url").click(),
    ]);
    await signIn.waitForLoadState();
    await signIn.locator("#allow").click();
    await signIn.getByText("Google ist verbunden").waitFor();
    await signIn.close();

    await page.getByTestId("google-connected").waitFor();
    expect(await page.getByTestId("calendar-name-input").inputValue()).toBe("Familie Beispiel");
    await page.getByTestId("calendar-name-input").fill("Von Hand");
    await page.getByTestId("google-calendar-select").selectOption("sportverein-tsv@group.calendar.google.com");
    expect(await page.getByTestId("calendar-name-input").inputValue()).toBe("TSV Sportverein");
    await page.getByTestId("calendar-access-user-tom-canView").check();
    await shoot(page, "google-connected");
    await page.getByTestId("calendar-save-button").click();
    await page.waitForURL(`${app()}/parent/calendars`);
    const card = page.locator('[data-testid^="calendar-card-"]', { hasText: "TSV Sportverein" });
    await card.waitFor();
    expect(await card.textContent()).toContain("Nicht im Homescreen - GOOGLE - Read-only - Synchronisiert");
    expect(await card.textContent()).toContain("Tom");
    await shoot(page, "calendars-imported");

    await card.getByRole("button", { name: "Kalender anzeigen" }).click();
    await page.getByRole("heading", { name: "TSV Sportverein" }).waitFor();
    await page.locator('[data-testid^="event-row-"]', { hasText: "Elternsprechtag (Google)" }).waitFor();
    expect(await page.getByTestId("calendar-detail-heading").textContent()).toBe("TSV Sportverein");
    expect(await page.getByTestId("calendar-detail-info").textContent()).toBe(
      "GOOGLE - Nicht im Homescreen - Read-only - SYNCED",
    );
    await shoot(page, "calendar-detail-list");
    await page.getByRole("button", { name: "Full Calendar View" }).click();
    await page.getByRole("heading", { name: "Kalenderansicht" }).waitFor();
    await shoot(page, "calendar-detail-view");

    await page.getByTestId("parent-back-button").click();
    await card.waitFor();
    const id = ((await card.getAttribute("data-testid")) ?? "").replace("calendar-card-", "");
    await page.getByTestId(`calendar-delete-${id}`).click();
    const dialog = page.getByRole("dialog");
    expect(await dialog.textContent()).toContain(
      "TSV Sportverein wird aus Kios entfernt. Die Termine bleiben in Google unverändert erhalten.",
    );
    await shoot(page, "calendar-remove");
    await dialog.getByRole("button", { name: "Entfernen" }).click();
    await expect.poll(() => card.count()).toBe(0);
    await page.close();
  });

  it("a name over 160 characters is refused with the core's words and the form keeps what was typed", async () => {
    const page = await open("/parent/calendars/new");
    const name = page.getByTestId("calendar-name-input");
    await name.fill("K".repeat(161));
    await page.getByTestId("calendar-save-button").click();
    await page.getByTestId("calendar-save-error").waitFor();
    expect(await page.getByTestId("calendar-save-error").textContent()).toBe(
      "Der Name darf höchstens 160 Zeichen haben.",
    );
    expect(await name.inputValue()).toBe("K".repeat(161));
    expect(page.url()).toBe(`${app()}/parent/calendars/new`);
    await shoot(page, "calendar-name-too-long");
    await page.setViewportSize({ width: 1920, height: 1080 });
    await shoot(page, "calendar-name-too-long-1920x1080");

    await name.fill("K".repeat(160));
    await page.getByTestId("calendar-save-button").click();
    await page.waitForURL(`${app()}/parent/calendars`);
    await page.locator('[data-testid^="calendar-card-"]', { hasText: "K".repeat(160) }).waitFor();
    await page.close();
    // The refused save is the only error the page logged.
    expect(takeConsoleErrors().filter((e) => !/status of 400 /.test(e))).toEqual([]);
  });

  it("shows a failing sync with its message, keeps the button usable, and retries after reconnecting", async () => {
    await control(session.ready, "faults", [{ pathPrefix: "/calendars", status: 503 }]);
    const page = await open("/parent/calendars");
    await page.getByRole("alert").getByText("Laden fehlgeschlagen: Testfehler.").waitFor();
    await shoot(page, "calendars-load-error");
    await control(session.ready, "faults", []);
    await page.getByRole("button", { name: "Erneut versuchen" }).click();

    const id = "cal-google-work";
    await page.getByTestId(`calendar-sync-error-${id}`).waitFor();
    expect(await page.getByTestId(`calendar-sync-error-${id}`).textContent()).toMatch(
      /^Sync-Fehler \(AUTH_ERROR\) am .+: Google hat die gespeicherte Anmeldung abgelehnt/,
    );
    await page.getByTestId(`calendar-sync-${id}`).click();
    await page.getByTestId(`calendar-sync-failed-${id}`).waitFor();
    expect(await page.getByTestId(`calendar-sync-failed-${id}`).textContent()).toContain("Sync fehlgeschlagen");
    // The button says "Sync läuft..." until the failed call has settled: wait for its own text.
    await expect.poll(() => page.getByTestId(`calendar-sync-${id}`).textContent()).toBe("Sync");
    await expect.poll(() => page.getByTestId(`calendar-sync-${id}`).isEnabled()).toBe(true);
    await page.getByTestId(`calendar-card-${id}`).scrollIntoViewIfNeeded();
    await shoot(page, "calendars-sync-failed");

    const reconnect = page.getByTestId("calendar-reconnect-gacc-anna-work");
    const [signIn] = await Promise.all([session.context.waitForEvent("page"), reconnect.click()]);
    await expect.poll(() => reconnect.textContent()).toBe("Warte auf Google...");
    await signIn.waitForLoadState();
    await signIn.locator("#allow").click();
    await signIn.close();
    await expect.poll(() => reconnect.textContent(), { timeout: 10_000 }).toBe("Google neu verbinden");

    await page.getByTestId(`calendar-sync-retry-${id}`).click();
    await expect.poll(() => page.getByTestId(`calendar-sync-failed-${id}`).count()).toBe(0);
    await expect.poll(() => page.getByTestId(`calendar-sync-error-${id}`).count()).toBe(0);
    expect(await page.getByTestId(`calendar-card-${id}`).textContent()).toContain("Synchronisiert");
    await shoot(page, "calendars-sync-retried");
    await page.close();
    // The failed answers this test asked for are the only errors the page logged.
    expect(takeConsoleErrors().filter((e) => !/status of 50[23] /.test(e))).toEqual([]);
  });

  it("edits an event of a calendar and adds one in the calendar's event dialog", async () => {
    const page = await open("/parent/calendars/cal-childA/view");
    await page.getByRole("heading", { name: "Mia" }).waitFor();
    const row = page.locator('[data-testid^="event-row-"]', { hasText: "Klavierstunde" }).first();
    await row.click();
    const dialog = page.getByTestId("event-dialog");
    expect(await dialog.getByRole("heading").textContent()).toBe("Termin bearbeiten");
    expect(await dialog.getByLabel("Kalender").locator("option").allTextContents()).toEqual(["Mia"]);
    await page.getByTestId("event-title-input").fill("Klavierstunde (Probe)");
    await dialog.getByPlaceholder("Ort").fill("Musikschule");
    await shoot(page, "calendar-detail-edit");
    expect(await smallControls(page)).toEqual([]);
    await page.getByTestId("event-save-button").click();
    await dialog.waitFor({ state: "detached" });
    await page
      .locator('[data-testid^="event-row-"]', { hasText: "Klavierstunde (Probe)" })
      .getByText("Musikschule")
      .waitFor();

    await page.getByTestId("event-new-button").click();
    expect(await dialog.getByRole("heading").textContent()).toBe("Termin erstellen");
    await page.getByTestId("event-title-input").fill("Schwimmabzeichen");
    // At an hour the week grid below draws (06:00 to 21:00), whenever the test runs.
    await page.getByTestId("event-start-input").fill(`${berlinToday()}T10:00`);
    await page.getByTestId("event-end-input").fill(`${berlinToday()}T11:00`);
    await page.getByTestId("event-participant-user-mia").check();
    await shoot(page, "calendar-detail-new");
    await page.getByTestId("event-save-button").click();
    await dialog.waitFor({ state: "detached" });
    await page.locator('[data-testid^="event-row-"]', { hasText: "Schwimmabzeichen" }).waitFor();
    await shoot(page, "calendar-detail-after");

    // In the calendar view a tap on an event block opens the same dialog.
    await page.getByRole("button", { name: "Full Calendar View" }).click();
    await page.locator('[data-testid^="calendar-widget-event-"]', { hasText: "Schwimmabzeichen" }).click();
    expect(await dialog.getByRole("heading").textContent()).toBe("Termin bearbeiten");
    expect(await page.getByTestId("event-participant-user-mia").isChecked()).toBe(true);
    await shoot(page, "calendar-detail-view-dialog");
    await dialog.getByRole("button", { name: "Löschen" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Terminliste" }).click();
    await page.locator('[data-testid^="event-row-"]').first().waitFor();
    await expect
      .poll(() => page.locator('[data-testid^="event-row-"]', { hasText: "Schwimmabzeichen" }).count())
      .toBe(0);
    await page.close();
  });

  it("takes Tom's rights to edit and delete in his calendar away; his event dialog and the core then refuse", async () => {
    let tom = await tokenOf("user-tom", "2468");
    const anna = await tokenOf("user-anna", "1234");
    const events = (await api("GET", "/calendar/events?calendarId=cal-childB", null)).body.data as { id: string }[];
    const eventId = events[0]!.id;
    expect((await api("PATCH", `/calendar/events/${eventId}`, tom, { title: "Training (verlegt)" })).status).toBe(200);

    // Tom may change his own events, and his calendar is shown on the family calendar.
    const { body } = await api("GET", "/users", anna);
    const tomUser = (body.data as { id: string; permissions: string[] }[]).find((u) => u.id === "user-tom")!;
    const permissions = [...tomUser.permissions, "calendar.editOwn", "calendar.deleteOwn"];
    expect((await api("PATCH", "/users/user-tom", anna, { permissions })).status).toBe(200);
    // A change of rights ends the person's sessions: Tom signs in again.
    tom = await tokenOf("user-tom", "2468");
    expect((await api("PATCH", "/calendars/cal-childB", anna, { isFamilyCalendar: true })).status).toBe(200);

    const family = await session.context.newPage();
    await family.setViewportSize({ width: 1280, height: 800 });
    await family.goto(`${app()}/calendar`);
    await signInByDialog(family, "user-tom", "2468");
    const tutoring = family.locator('[data-testid^="calendar-widget-event-"]', { hasText: "Nachhilfe Mathe" });
    const eventDialog = family.getByTestId("event-dialog");
    /** The title of the dialog Tom's tap on his tutoring opens; the dialog is closed again. */
    const dialogTitle = async () => {
      await tutoring.click();
      const title = await eventDialog.getByRole("heading").first().textContent();
      await eventDialog.getByRole("button", { name: "Schliessen" }).first().click();
      await eventDialog.waitFor({ state: "detached" });
      return title;
    };
    await expect.poll(dialogTitle, { timeout: 10_000 }).toBe("Termin bearbeiten");

    const page = await open("/parent/calendars");
    await page.getByTestId("calendar-card-cal-childB").click();
    await page.getByRole("heading", { name: "Kalender bearbeiten" }).waitFor();
    await expect.poll(() => page.getByTestId("calendar-access-user-tom-canEdit").isChecked()).toBe(true);
    await page.getByTestId("calendar-access-user-tom-canEdit").uncheck();
    await page.getByTestId("calendar-access-user-tom-canDelete").uncheck();
    await shoot(page, "calendar-rights");
    await page.getByTestId("calendar-save-button").click();
    await page.waitForURL(`${app()}/parent/calendars`);
    await expect
      .poll(() => page.getByTestId("calendar-card-cal-childB").textContent())
      .toContain("Anna, Ben, Mia, Tom");

    const calendar = (await api("GET", "/calendars/cal-childB", null)).body.data as {
      access: { userId: string; canView: boolean; canEdit: boolean; canDelete: boolean }[];
    };
    expect(calendar.access.find((a) => a.userId === "user-tom")).toMatchObject({
      canView: true,
      canEdit: false,
      canDelete: false,
    });
    const refused = await api("PATCH", `/calendar/events/${eventId}`, tom, { title: "Noch mal verlegt" });
    expect(refused.status).toBe(403);

    // Tom's family calendar follows the change live: his event now opens read-only.
    await expect.poll(dialogTitle, { timeout: 10_000 }).toBe("Termindetails");
    await tutoring.click();
    expect(await eventDialog.getByTestId("event-detail-time").isVisible()).toBe(true);
    await shoot(family, "calendar-rights-tom-details");
    await family.close();
    await page.close();
  });
});
