// The people administration of the built app against the stand-in core, in Chromium on a 1280x800
// touch screen: a parent creates a child who then signs in, and the last administrator stays one.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { takeConsoleErrors } from "./harness.mjs";
import { signInByDialog } from "./kioskSignIn";
import { standinSession } from "./session";

const session = standinSession({ shots: "people" });

const shoot = (page: Page, name: string) => session.shoot(page, name, { animations: "disabled", fullPage: true });
const byTestId = (page: Page, id: string) => page.locator(`[data-testid="${id}"]`);

async function api(method: string, path: string, token?: string, body?: unknown) {
  const res = await fetch(`${session.ready.httpUrl}/api/v1${path}`, {
    method,
    headers: { "content-type": "application/json", ...(token ? { "x-session-token": token } : {}) },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return (await res.json()) as { data?: Record<string, unknown> };
}

/** Opens the people list as Anna, signed in on the parent area's keypad. */
async function openPeopleAsAnna(): Promise<Page> {
  const page = await session.open("/f/demo/parents");
  await byTestId(page, "auth-account-tile-user-anna").click();
  for (const digit of "1234") await byTestId(page, `parent-pin-key-${digit}`).click();
  await byTestId(page, "parent-unlock-button").click();
  await byTestId(page, "admin-tile-people").click();
  await byTestId(page, "person-row-user-anna").waitFor();
  return page;
}

describe("people administration", () => {
  it("a parent creates a child with a PIN and a right, and the child signs in with that PIN", async () => {
    const page = await openPeopleAsAnna();
    const names = await page.locator('[data-testid^="person-row-"] .text-xl').allTextContents();
    expect(names).toEqual(["Anna", "Ben", "Mia", "Tom"]);
    const annaDelete = byTestId(page, "person-row-user-anna").getByRole("button", { name: "Person löschen" });
    expect(await annaDelete.isDisabled()).toBe(true);
    await shoot(page, "list");

    await byTestId(page, "people-new-button").click();
    await page.getByRole("heading", { name: "Neue Person" }).waitFor();
    await byTestId(page, "person-save-button").click();
    expect(await byTestId(page, "person-form-error").textContent()).toBe("Name fehlt");
    await page.getByLabel("Person Name").fill("Lena");
    expect(await byTestId(page, "person-permission-timetable.edit").isChecked()).toBe(true);
    await byTestId(page, "person-permission-calendar.create").check();
    await page.getByRole("button", { name: "Zugangsdaten" }).click();
    // A ninth digit is kept and refused, never cut off.
    await byTestId(page, "person-parent-pin-input").fill("123456789");
    expect(await byTestId(page, "person-parent-pin-input").inputValue()).toBe("123456789");
    await byTestId(page, "person-save-button").click();
    expect(await byTestId(page, "person-form-error").textContent()).toBe("PIN muss 4 bis 8 Ziffern haben");
    await byTestId(page, "person-parent-pin-input").fill("4321");
    await shoot(page, "new-child");
    await byTestId(page, "person-save-button").click();
    await byTestId(page, "people-page").waitFor();
    const lena = page.locator('[data-testid^="person-row-"]', { hasText: "Lena" });
    await lena.waitFor();
    expect(await lena.textContent()).toContain("Rechte: task.complete, timetable.edit, calendar.create");
    await shoot(page, "list-with-child");
    await page.close();

    const users = await api("GET", "/profiles");
    const lenaId = (users.data as unknown as { id: string; displayName: string }[]).find(
      (p) => p.displayName === "Lena",
    )!.id;
    const child = await session.context.newPage();
    await child.setViewportSize({ width: 1280, height: 800 });
    await child.goto(`${session.ready.httpUrl}/f/demo/calendar`);
    await signInByDialog(child, lenaId, "4321");
    expect(await child.getByText("Lena angemeldet").count()).toBe(1);
    await child.close();
  });

  it("the last administrator keeps the right: in the page, and when two parents change it at once", async () => {
    const editAnna = async (page: Page) => {
      await byTestId(page, "person-row-user-anna").getByRole("link", { name: "Person bearbeiten" }).click();
      await page.getByRole("heading", { name: "Person bearbeiten" }).waitFor();
      return byTestId(page, "person-permission-admin");
    };
    const first = await openPeopleAsAnna();
    let adminBox = await editAnna(first);
    expect(await byTestId(first, "person-role-select").isDisabled()).toBe(true);
    await expect.poll(() => adminBox.isDisabled()).toBe(true);
    expect(await adminBox.isChecked()).toBe(true);
    await shoot(first, "last-admin");
    await first.close();

    // Ben becomes a second administrator: now either may lose the right.
    const token = (await api("POST", "/auth/session/pin", undefined, { userId: "user-anna", pin: "1234" })).data!
      .sessionToken as string;
    await api("PATCH", "/users/user-ben", token, { permissions: ["admin"] });
    const page = await openPeopleAsAnna();
    adminBox = await editAnna(page);
    await expect.poll(() => adminBox.isDisabled()).toBe(false);
    // Anna's box is cleared while the page counts two administrators; meanwhile another parent
    // takes Ben's right away (the page may hear of it, but the form keeps what was entered).
    await adminBox.uncheck();
    await api("PATCH", "/users/user-ben", token, { permissions: ["profile.manage"] });
    await byTestId(page, "person-save-button").click();
    await expect
      .poll(() => byTestId(page, "person-form-error").textContent())
      .toBe("Der letzte Administrator behält das Recht „admin“.");
    // The page follows the core: Anna is the only administrator again.
    await expect.poll(() => adminBox.isDisabled()).toBe(true);
    expect(await adminBox.isChecked()).toBe(true);
    await shoot(page, "last-admin-refused");
    await page.close();
    // The refused request is the only thing the browser complained about.
    expect(takeConsoleErrors()).toEqual([expect.stringContaining("status of 409 (Conflict)")]);
  });

  it("a parent changes a child's PIN on its own, and the child signs in with the new one", async () => {
    const page = await openPeopleAsAnna();
    await byTestId(page, "person-row-user-tom").getByRole("link", { name: "Person bearbeiten" }).click();
    await page.getByRole("heading", { name: "Person bearbeiten" }).waitFor();
    await page.getByRole("button", { name: "Zugangsdaten" }).click();
    await byTestId(page, "profile-pin-input").fill("864286428");
    expect(await byTestId(page, "profile-pin-input").inputValue()).toBe("864286428");
    expect(await byTestId(page, "profile-pin-rule-error").textContent()).toBe("PIN muss 4 bis 8 Ziffern haben.");
    expect(await byTestId(page, "profile-pin-save-button").isDisabled()).toBe(true);
    await byTestId(page, "profile-pin-input").fill("8642");
    await byTestId(page, "profile-pin-save-button").click();
    await page.getByText("PIN wurde geändert.").waitFor();
    expect(await byTestId(page, "profile-pin-input").inputValue()).toBe("");
    await shoot(page, "pin-changed");
    await page.close();

    const child = await session.context.newPage();
    await child.setViewportSize({ width: 1280, height: 800 });
    await child.goto(`${session.ready.httpUrl}/f/demo/calendar`);
    await signInByDialog(child, "user-tom", "8642");
    expect(await child.getByText("Tom angemeldet").count()).toBe(1);
    await child.close();
  });
});
