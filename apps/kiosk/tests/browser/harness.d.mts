import type { BrowserContext } from "playwright-core";

export const kioskDir: string;
export const standinMain: string;
export const CHROMIUM: string;

export interface CoreReady {
  pid: number;
  httpUrl: string;
  wsUrl: string;
  port: number;
  version?: string;
}

export function startCore(): Promise<{ ready: CoreReady; output(): string; stop(): Promise<void> }>;
export function startBrowser(): Promise<{ context: BrowserContext; stop(): Promise<void> }>;
