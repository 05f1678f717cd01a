// The parent area's timetable pages of the built app against the stand-in core, in Chromium on a
// 1280x800 touch screen, signed in with a parent's PIN: CSV import with a bad line, the saved
// timetable on the person's page, the export download, a copied version and the drafts in
// session storage.
import { readFileSync } from "node:fs";
import { join } from "node:path";

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { signInAtGuard } from "./kioskSignIn";
import { standinSession } from "./session";

const session = standinSession({ shots: "timetable" });
const { shots } = session;

const app = () => `${session.ready.httpUrl}/f/demo`;

/** Signs in as Anna (parent, "admin") through the guard's sign-in link; back on the same page. */
async function signIn(page: Page, path: string) {
  await signInAtGuard(page, `${app()}${path}`);
}

/** A page of the app at `path`, on the kiosk's screen; signed in as a parent unless `open` says no. */
async function open(path: string, { signedIn = true } = {}): Promise<Page> {
  const page = await session.open(`${app()}${path}`, { zone: "Europe/Berlin", touch: true });
  if (signedIn) await signIn(page, path);
  return page;
}

const shoot = (page: Page, name: string, fullPage = false) =>
  page.screenshot({ path: join(shots, `${name}.png`), animations: "disabled", fullPage });

async function coreToken(): Promise<string> {
  const res = await fetch(`${session.ready.httpUrl}/api/v1/auth/session/pin`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ userId: "user-anna", pin: "1234" }),
  });
  return ((await res.json()) as { data: { sessionToken: string } }).data.sessionToken;
}

/** Points the family board's timetable widget at `timetableId`, through the board's editing calls. */
async function showOnFamilyBoard(timetableId: string) {
  const token = await coreToken();
  const call = async (method: string, path: string, body: unknown) => {
    const res = await fetch(`${session.ready.httpUrl}/api/v1${path}`, {
      method,
      headers: { "content-type": "application/json", "x-session-token": token },
      body: JSON.stringify(body),
    });
    expect(res.status).toBe(200);
    return ((await res.json()) as { data: { widgets: { id: string; widgetType: string; settings: object }[] } }).data;
  };
  const family = { type: "FAMILY" };
  const draft = await call("POST", "/dashboard-layouts/edit", family);
  const widget = draft.widgets.find((w) => w.widgetType === "timetable.view")!;
  await call("PATCH", `/widgets/${widget.id}`, { settings: { ...widget.settings, timetableId } });
  await call("POST", "/dashboard-layouts/publish", family);
}

describe("timetables in the parent area", () => {
  it("imports a CSV: a bad line is named, fixed, previewed, saved, and the person's timetable shows it", async () => {
    const page = await open("/parent/timetables");
    await page.waitForSelector('[data-testid="timetable-card-tt-mia"]');
    await shoot(page, "admin-list");
    await page.selectOption('[data-testid="timetable-person-select"]', "user-ben");
    await page.fill('[data-testid="timetable-name-input"]', "  Musikschule ");
    await page.click('[data-testid="timetable-import-button"]');
    await page.waitForSelector('[data-testid="timetable-import-heading"]');
    expect(await page.textContent('[data-testid="timetable-import-target-mode"]')).toBe("Neuer Stundenplan");
    expect(await page.textContent('[data-testid="timetable-import-target-name"]')).toBe("Musikschule");

    const header = "weekday,period,start_time,end_time,subject,room,teacher,note";
    const good = "Montag,1,15:00,15:45,Klavier,Raum 3,Frau Dur,Noten mitbringen";
    await page.fill(
      '[data-testid="timetable-import-csv-textarea"]',
      [header, good, "Dienstag,1,15:00,14:45,Gitarre,,,"].join("\n"),
    );
    await page.click('[data-testid="timetable-import-validate-button"]');
    await page.waitForSelector('[data-testid="timetable-import-error"]');
    expect(await page.textContent('[data-testid="timetable-import-error"]')).toBe(
      "Zeile 3: Endzeit muss nach der Startzeit liegen.",
    );
    expect(await page.isDisabled('[data-testid="timetable-import-continue-button"]')).toBe(true);
    await shoot(page, "admin-import-bad-line");

    await page.fill(
      '[data-testid="timetable-import-csv-textarea"]',
      [header, good, "Dienstag,1,15:00,15:45,Gitarre,,,"].join("\n"),
    );
    await page.click('[data-testid="timetable-import-validate-button"]');
    await page.waitForSelector('[data-testid="timetable-import-preview"]');
    expect(await page.textContent('[data-testid="timetable-import-summary"]')).toBe("2 Einträge, 2 Tage, 2 Fächer.");
    expect(await page.locator('[data-testid="timetable-import-error"]').count()).toBe(0);
    await shoot(page, "admin-import-preview", true);

    // Nothing is stored before the editor saves.
    const before = await (await fetch(`${session.ready.httpUrl}/api/v1/timetables?userId=user-ben`)).json();
    expect((before as { data: unknown[] }).data).toEqual([]);

    await page.click('[data-testid="timetable-import-continue-button"]');
    await page.waitForSelector('[data-testid="timetable-editor"][data-mode="import-draft"]');
    expect(await page.textContent('[data-testid="timetable-detail-subtitle"]')).toBe("Import-Entwurf");
    expect(await page.textContent('[data-testid="timetable-cell-label-TUESDAY-0"]')).toBe("Gitarre");
    await shoot(page, "admin-import-editor");
    await page.click('[data-testid="timetable-save-button"]');
    await page.waitForSelector('[data-testid="timetable-editor"][data-mode="edit"]');
    expect(await page.textContent('[data-testid="timetable-detail-heading"]')).toBe("Musikschule");
    expect(await page.evaluate(() => sessionStorage.getItem("pellora:timetable-import-draft"))).toBeNull();

    const person = await open("/profile/user-ben/timetable", { signedIn: false });
    await person.waitForSelector('[data-testid="timetable-cell-label-MONDAY-0"]');
    expect(await person.textContent('[data-testid="timetable-cell-MONDAY-0"]')).toBe("KlavierRaum 3Frau Dur");
    expect(await person.textContent('[data-testid="timetable-cell-label-TUESDAY-0"]')).toBe("Gitarre");
    await shoot(person, "admin-import-saved-person");
    await person.close();

    // The family board's timetable widget, set to the new plan, shows it.
    const timetableId = decodeURIComponent(new URL(page.url()).pathname.split("/").pop()!);
    await showOnFamilyBoard(timetableId);
    const home = await open("/", { signedIn: false });
    const widget = home.locator('[data-testid="timetable-widget"]');
    await widget.scrollIntoViewIfNeeded();
    await widget.getByText("Musikschule").waitFor();
    expect(await widget.locator('[data-testid="timetable-cell-label-MONDAY-0"]').textContent()).toBe("Klavier");
    await widget.screenshot({ path: join(shots, "admin-import-saved-widget.png"), animations: "disabled" });
    await home.close();
    await page.close();
  });

  it("exports the current version as stundenplan.csv with the core's bytes (UTF-8 with BOM, CRLF)", async () => {
    const page = await open("/parent/timetables/tt-mia");
    await page.waitForSelector('[data-testid="timetable-cell-label-MONDAY-0"]');
    await shoot(page, "admin-editor");
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.click('[data-testid="timetable-export-csv-button"]'),
    ]);
    expect(download.suggestedFilename()).toBe("stundenplan.csv");
    const bytes = readFileSync((await download.path())!);
    const expected = Buffer.from(
      await (
        await fetch(`${session.ready.httpUrl}/api/v1/timetables/tt-mia/export.csv?versionId=ttv-mia-1`, {
          headers: { "x-session-token": await coreToken() },
        })
      ).arrayBuffer(),
    );
    expect(bytes.equals(expected)).toBe(true);
    expect([...bytes.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    const text = bytes.subarray(3).toString("utf8");
    expect(text.split("\r\n").slice(0, 2)).toEqual([
      "weekday,period,start_time,end_time,subject,room,teacher,note,row",
      "Montag,1,08:00,08:45,Mathematik,R 104,Fr. Kurz,,1",
    ]);
    await page.close();
  });

  it("copies a version with a start date; the list then names the planned version", async () => {
    const page = await open("/parent/timetables");
    await page.click('[data-testid="timetable-copy-tt-tom"]');
    await page.waitForSelector('[data-testid="timetable-editor"][data-mode="copy"]');
    await page.waitForSelector('[data-testid="timetable-cell-label-MONDAY-0"]');
    expect(await page.isDisabled('[data-testid="timetable-save-button"]')).toBe(true);
    await page.fill('[data-testid="timetable-valid-from-input"]', "2099-02-01");
    await page.fill('[data-testid="timetable-valid-to-input"]', "2099-01-31");
    expect(await page.textContent('[data-testid="timetable-valid-to-error"]')).toBe(
      "Gültig bis darf nicht vor Gültig ab liegen.",
    );
    await shoot(page, "admin-copy-range-error");
    await page.fill('[data-testid="timetable-valid-to-input"]', "");
    await page.click('[data-testid="timetable-save-button"]');
    await page.waitForSelector('[data-testid="timetable-editor"][data-mode="edit"]');
    await page.click('[data-testid="timetable-discard-back-button"]');
    await page.locator('[data-testid="timetable-card-tt-tom"]', { hasText: "geplant ab 2099-02-01" }).waitFor();
    await page.close();
  });

  it("keeps the import setup across a reload and discards a damaged draft with a notice", async () => {
    const page = await open("/parent/timetables");
    await page.waitForSelector('[data-testid="timetable-card-tt-mia"]');
    await page.click('[data-testid="timetable-import-version-tt-mia"]');
    await page.waitForSelector('[data-testid="timetable-import-target-mode"]');
    // A reload ends the session (it lives in memory only); after signing in again the import
    // page finds its setup in the tab's session storage.
    await page.reload();
    await signIn(page, "/parent/timetables/import");
    await page.waitForSelector('[data-testid="timetable-import-target-mode"]');
    expect(await page.textContent('[data-testid="timetable-import-target-mode"]')).toBe(
      "Bestehender Stundenplan: Gymnasium Nord (Mia)",
    );

    await page.evaluate(() =>
      sessionStorage.setItem("pellora:timetable-import-draft", '{"kind":"timetable-import-draft",'),
    );
    await page.goto(`${app()}/parent/timetables/import/edit`);
    await signIn(page, "/parent/timetables/import/edit");
    const notice = page.locator('[data-testid="timetable-draft-notice"]');
    await notice.waitFor();
    expect(await notice.textContent()).toBe(
      "Ein gespeicherter Entwurf war beschädigt oder stammt aus einer älteren Version und wurde verworfen.",
    );
    expect(await page.evaluate(() => sessionStorage.getItem("pellora:timetable-import-draft"))).toBeNull();
    expect(await page.isDisabled('[data-testid="timetable-save-button"]')).toBe(true);
    await shoot(page, "admin-damaged-draft");
    await page.close();
  });
});
