// Today's tasks of the demo family in Chromium on a 1280x800 touch screen: a child's view, a
// parent's view, the star dialog and the own-task dialog, saved as screenshots.
import { describe, expect, it } from "vitest";

import { previewSession } from "./previewPage";

const preview = previewSession("tasks");

async function open(as: string) {
  const page = await preview.open(`as=${as}`);
  await page.waitForSelector('[data-testid="tasks-progress"]');
  return page;
}
const taskLog = (page: Awaited<ReturnType<typeof open>>) =>
  page.evaluate(() => (window as unknown as { __taskLog: string[] }).__taskLog);
const shot = preview.shot;

describe("tasks widget in Chromium", () => {
  it("a child ticks off a task and grabs one", async () => {
    const page = await open("child");
    await shot(page, "child");
    expect(await page.textContent('[data-testid="tasks-progress"]')).toBe("3 / 7 erledigt");
    await page.getByRole("button", { name: "Aufgabe erledigt markieren" }).first().click();
    await page.locator('[data-testid^="claimable-task-claim-"]').first().click();
    expect(await taskLog(page)).toEqual(["complete task-1", "claim task-6"]);
    expect(await page.locator('[data-testid^="task-verify"]').count()).toBe(0);
    await page.close();
  });

  it("a child who may confirm his own tasks gets no 'Bestätigen' on a chore a parent gave him", async () => {
    const page = await open("tom");
    await shot(page, "tom");
    const trash = page.getByTestId("task-row-task-3");
    expect(await trash.textContent()).toContain("Müll rausbringen");
    expect(await page.getByTestId("task-status-task-3").textContent()).toBe("Wartet auf Bestätigung");
    expect(await page.getByRole("button", { name: "Bestätigen" }).count()).toBe(0);
    expect(await taskLog(page)).toEqual([]);
    await page.close();
  });

  it("a parent confirms with stars; every control is big enough for a finger", async () => {
    const page = await open("parent");
    await shot(page, "parent");
    const small = await page.$$eval(".widget-action", (nodes) =>
      nodes
        .map((n) => ({ name: n.getAttribute("aria-label") ?? n.textContent, r: n.getBoundingClientRect() }))
        .filter(({ r }) => r.height < 44 || r.width < 44)
        .map(({ name }) => name),
    );
    expect(small).toEqual([]);
    await page.getByTestId("task-verify-inline-task-3").click();
    const stars = page.getByTestId("task-stars-cycle-button");
    await stars.click();
    await stars.click();
    await shot(page, "confirm-stars");
    await page.getByTestId("confirm-task").click();
    await expect.poll(() => page.getByRole("dialog").count()).toBe(0);
    expect(await taskLog(page)).toEqual(["verify task-3 2"]);
    await page.close();
  });

  it("without a session, an own task asks for a login first", async () => {
    const page = await open("none");
    await page.getByTestId("task-create-self-button").click();
    await page.getByTestId("task-create-title-input").fill("Fahrrad putzen");
    await shot(page, "own-task");
    await page.getByTestId("task-create-self-confirm-button").click();
    expect(await taskLog(page)).toEqual(["login", "create Fahrrad putzen"]);
    await page.close();
  });
});
