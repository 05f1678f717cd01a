// Signs a family member in through the sign-in dialog that every page but the home page offers.
import type { Page } from "playwright-core";

export async function signInByDialog(page: Page, userId: string, pin: string): Promise<void> {
  await page.getByRole("button", { name: "Anmelden" }).click();
  await page.locator(`[data-testid="auth-account-tile-${userId}"]`).click();
  for (const digit of pin) await page.locator(`[data-testid="parent-pin-key-${digit}"]`).click();
  await page.locator('[data-testid="parent-unlock-button"]').click();
  await page.locator('[data-testid="account-badge-scope"]').waitFor();
}
