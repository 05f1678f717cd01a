// Opens a preview page (preview/<name>) in the test browser as the kiosk shows it: 1280x800,
// touch, the clock and zone of a German family.
import type { BrowserContext, Page } from "playwright-core";

export async function openPreviewPage(context: BrowserContext, url: string, now?: Date): Promise<Page> {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Emulation.setTimezoneOverride", { timezoneId: "Europe/Berlin" });
  await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  await page.setViewportSize({ width: 1280, height: 800 });
  if (now) await page.clock.setFixedTime(now);
  await page.goto(url);
  return page;
}
