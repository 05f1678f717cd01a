import type { BrowserContext } from "playwright-core";

import type { CoreReady } from "../../../../tools/core-standin/src/readyFile";

export const kioskDir: string;
export const standinMain: string;
export const CHROMIUM: string;

export type { CoreReady };

export function startCore(): Promise<{ ready: CoreReady; output(): string; stop(): Promise<void> }>;
export function takeConsoleErrors(): string[];
export function startBrowser(): Promise<{ context: BrowserContext; stop(): Promise<void> }>;
