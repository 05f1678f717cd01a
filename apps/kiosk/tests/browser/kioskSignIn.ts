// Signs a family member in through the sign-in dialog that every page but the home page offers.
import type { Page } from "playwright-core";

export async function signInByDialog(page: Page, userId: string, pin: string): Promise<void> {
  await page.getByRole("button", { name: "Anmelden" }).click();
  await page.locator(`[data-testid="auth-account-tile-${userId}"]`).click();
  for (const digit of pin) await page.locator(`[data-testid="parent-pin-key-${digit}"]`).click();
  await page.locator('[data-testid="parent-unlock-button"]').click();
  await page.locator('[data-testid="account-badge-scope"]').waitFor();
}

/**
 * Signs Anna (a parent with every right) in through the sign-in link a guarded parent page offers
 * and waits until the page is back at `address`, the full address it was opened at.
 */
export async function signInAtGuard(page: Page, address: string): Promise<void> {
  await page.locator('[data-testid="parent-access-denied-login-link"]').click();
  await page.locator('[data-testid="auth-account-tile-user-anna"]').click();
  for (const digit of "1234") await page.locator(`[data-testid="parent-pin-key-${digit}"]`).click();
  await page.locator('[data-testid="parent-unlock-button"]').click();
  await page.waitForURL(address);
}
