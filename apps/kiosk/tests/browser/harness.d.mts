import type { BrowserContext, Page } from "playwright-core";

import type { CoreReady } from "../../../../tools/core-standin/src/readyFile";

export const kioskDir: string;
export const standinMain: string;
export const CHROMIUM: string;
export const VISION_SECRET: string;
export const screenshotDir: string;

export function control(ready: CoreReady, name: string, body?: unknown): Promise<unknown>;
export function screenshot(page: Page, name: string): Promise<void>;

export type { CoreReady };

export function startCore(
  env?: Record<string, string>,
): Promise<{ ready: CoreReady; output(): string; stop(): Promise<void> }>;
export function takeConsoleErrors(): string[];
export function startBrowser(): Promise<{ context: BrowserContext; stop(): Promise<void> }>;
