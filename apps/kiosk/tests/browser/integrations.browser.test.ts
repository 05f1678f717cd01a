// The parent area's external connections in the built app against the stand-in core, in Chromium
// on the kiosk's 1280x800 screen: a WebUntis connection is added, tested, changed (the stored
// password is never shown again), fails its test with a refused password, and is deleted.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { takeConsoleErrors } from "./harness.mjs";
import { signInAtGuard } from "./kioskSignIn";
import { standinSession } from "./session";

const session = standinSession({ shots: "integrations" });

const app = () => `${session.ready.httpUrl}/f/demo`;
const shoot = (page: Page, name: string) => session.shoot(page, name, { animations: "disabled", fullPage: true });
const byTestId = (page: Page, id: string) => page.locator(`[data-testid="${id}"]`);

async function openSignedIn(path: string): Promise<Page> {
  const page = await session.open(`${app()}${path}`);
  await signInAtGuard(page, `${app()}${path}`);
  return page;
}

describe("external connections", () => {
  it("a parent adds, tests, edits and deletes a WebUntis connection; the secret is never shown", async () => {
    const page = await openSignedIn("/parents/integrations");
    await byTestId(page, "integration-row-integration-library-mia").waitFor();
    await shoot(page, "list");

    await byTestId(page, "integrations-new-button").click();
    await byTestId(page, "integration-type-dialog").waitFor();
    await shoot(page, "type-choice");
    await byTestId(page, "integration-type-webuntis").click();
    await page.waitForURL(`${app()}/parents/integrations/webuntis/new`);
    await page.getByRole("heading", { name: "Neue WebUntis-Verbindung" }).waitFor();

    const save = byTestId(page, "integration-save-test-button");
    await byTestId(page, "integration-name-input").fill("Stundenplan Mia neu");
    await byTestId(page, "integration-school-url-input").fill("schule.webuntis.example");
    await byTestId(page, "integration-school-input").fill("gs-am-park");
    await byTestId(page, "integration-username-input").fill("mia.beispiel");
    expect(await save.isDisabled()).toBe(true);
    // A key that is too short is refused before anything is sent.
    await byTestId(page, "integration-mobile-key-input").fill("kurz");
    await save.click();
    await expect
      .poll(() => byTestId(page, "integration-form-error").textContent())
      .toBe("Der Mobile-Schlüssel braucht mindestens 8 Zeichen.");
    await byTestId(page, "integration-mobile-key-input").fill("");
    await byTestId(page, "integration-password-input").fill("geheim-123");
    await shoot(page, "new-filled");
    await save.click();

    await page.waitForURL(/\/parents\/integrations\/webuntis\/[^/]+\/edit$/);
    const result = byTestId(page, "integration-test-result");
    await expect.poll(() => result.getAttribute("data-ok")).toBe("true");
    expect(await result.textContent()).toBe("Verbindung passt, 42 Stunden in den nächsten Tagen, Person aufgelöst.");
    await page.getByRole("heading", { name: "WebUntis-Verbindung bearbeiten" }).waitFor();
    // The password left the page: the field is empty and only the note says one is stored.
    expect(await byTestId(page, "integration-password-input").inputValue()).toBe("");
    expect(await byTestId(page, "integration-password-stored").textContent()).toBe(
      "Gespeichert: ******** - leer lassen, um das Passwort zu behalten.",
    );
    expect(await page.content()).not.toContain("geheim-123");
    await shoot(page, "saved-tested");

    // Change the name, keep the password: the test still passes.
    await byTestId(page, "integration-name-input").fill("Stundenplan Mia 5b");
    await save.click();
    await expect.poll(() => byTestId(page, "integration-name-input").inputValue()).toBe("Stundenplan Mia 5b");
    await expect.poll(() => result.getAttribute("data-ok")).toBe("true");

    // A refused password: the test fails with the core's reason, and the list shows the error.
    await byTestId(page, "integration-password-input").fill("falsch");
    await save.click();
    await expect.poll(() => result.getAttribute("data-ok")).toBe("false");
    expect(await result.textContent()).toBe("Verbindung fehlgeschlagen (Anmeldung bei WebUntis abgelehnt).");
    await shoot(page, "test-failed");

    await byTestId(page, "parent-back-button").click();
    await page.waitForURL(`${app()}/parents/integrations`);
    const row = page.locator('[data-testid^="integration-row-"]', { hasText: "Stundenplan Mia 5b" });
    await row.waitFor();
    const id = (await row.getAttribute("data-testid"))!.replace("integration-row-", "");
    await expect.poll(() => byTestId(page, `integration-status-${id}`).textContent()).toBe("Fehler");
    expect(await byTestId(page, `integration-detail-${id}`).textContent()).toBe(
      "schule.webuntis.example · Kürzel gs-am-park · Benutzer mia.beispiel · Klasse 5b",
    );
    expect(await byTestId(page, `integration-error-${id}`).textContent()).toBe("Anmeldung bei WebUntis abgelehnt");
    await shoot(page, "list-with-error");

    await byTestId(page, `integration-delete-${id}`).click();
    const confirm = page.getByRole("dialog", { name: "Verbindung löschen?" });
    expect(await confirm.textContent()).toContain(
      "Stundenplan Mia 5b wird inklusive aller gespeicherten Zugangsdaten gelöscht.",
    );
    await shoot(page, "confirm-delete");
    await byTestId(page, "confirmdialog-confirm-button").click();
    await byTestId(page, `integration-row-${id}`).waitFor({ state: "detached" });
    await page.close();
  });

  it("a parent adds a canteen account with the client id looked up from the school number", async () => {
    const page = await openSignedIn("/parents/integrations/pca-kantine/new");
    await page.getByRole("heading", { name: "Neue PCA-Kantine-Verbindung" }).waitFor();
    await byTestId(page, "integration-name-input").fill("Mensa Grundschule");
    await byTestId(page, "integration-school-number-input").fill("99999");
    await byTestId(page, "integration-resolve-client-id-button").click();
    await expect
      .poll(() => byTestId(page, "integration-form-error").textContent())
      .toBe("Client-ID konnte nicht abgefragt werden.");
    await byTestId(page, "integration-school-number-input").fill("12345");
    await byTestId(page, "integration-resolve-client-id-button").click();
    // The unknown school's 404 is the only error the browser saw.
    const errors = takeConsoleErrors();
    expect(errors).toHaveLength(1);
    expect(errors[0]).toMatch(/status of 404 /);
    await expect.poll(() => byTestId(page, "integration-client-id-input").inputValue()).toBe("4711");
    expect(await byTestId(page, "integration-portal-url-input").inputValue()).toBe("https://kantine-park.example.org");
    expect(await byTestId(page, "integration-form-error").count()).toBe(0);
    await byTestId(page, "integration-username-input").fill("anna.beispiel");
    await byTestId(page, "integration-password-input").fill("mensa-geheim");
    await byTestId(page, "integration-save-test-button").click();
    const result = byTestId(page, "integration-test-result");
    await expect.poll(() => result.getAttribute("data-ok")).toBe("true");
    expect(await result.locator("p").textContent()).toBe("Erfolgreich verbunden mit Anna Beispiel.");
    expect(await result.locator("li").allTextContents()).toEqual([
      "Mo, 14.12.: Gemüselasagne (Mia)",
      "Di, 15.12.: Linseneintopf (Tom)",
      "Mi, 16.12.: Fischstäbchen mit Kartoffelsalat (Mia)",
    ]);
    await shoot(page, "canteen-saved");
    await byTestId(page, "integration-back-to-list-button").click();
    await page.waitForURL(`${app()}/parents/integrations`);
    const row = page.locator('[data-testid^="integration-row-"]', { hasText: "Mensa Grundschule" });
    await row.waitFor();
    expect(await row.textContent()).toContain(
      "Schul-Nr. 12345 · Portal https://kantine-park.example.org · Client-ID 4711 · Benutzer anna.beispiel",
    );
    await page.close();
  });

  it("an unknown type in the path says so", async () => {
    const page = await openSignedIn("/parents/integrations/pca_kantine/new");
    await page.getByText("Unbekannter Verbindungstyp.").waitFor();
    // With the way back to the list.
    await page.getByRole("link", { name: "Zurück" }).click();
    await page.waitForURL(`${app()}/parents/integrations`);
    await page.getByRole("heading", { name: "Externe Verbindungen" }).waitFor();
    await page.close();
  });
});
