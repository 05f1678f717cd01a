// The stand-in's state at start: the seeded family, sessions, passkeys, PIN waits, the system
// pages' store, and the links to the vision socket and the port, which are known only later.
import type { StandinSeed } from "./config";
import { HOST } from "./httpJson";
import { PasskeyStore } from "./passkeyStore";
import { PinThrottle } from "./pinCheck";
import { demoFamily, emptyFamily } from "./seed";
import { demoSystem } from "./seed/system";
import { SessionStore } from "./sessions";
import type { ApiState } from "./state";
import { type SystemOptions, SystemStore } from "./system/store";
import { UiEventHub } from "./uiEvents";
import type { VisionHub } from "./vision";

export interface StateOptions {
  /** Passkeys' relying party id; "localhost" when not given. */
  rpId?: string;
  /** Page origins passkey ceremonies may come from besides the stand-in's own. */
  passkeyOrigins?: readonly string[];
  sessionTtlMs?: number;
  /** The system pages' supervisor folders and step times; see `SystemOptions`. */
  system?: Partial<SystemOptions>;
  /** "empty" starts with no family (the first-run set-up); the demo family otherwise. */
  seed?: StandinSeed;
}

/** What the state reads once the server runs: its port and the vision socket's side. */
export interface StateLinks {
  port(): number;
  vision(): VisionHub;
}

export function createApiState(options: StateOptions, now: () => number, links: StateLinks): ApiState {
  const data = options.seed === "empty" ? emptyFamily() : demoFamily();
  return {
    data,
    sessions: new SessionStore(options.sessionTtlMs, now),
    passkeys: new PasskeyStore(now),
    passkeySettings: {
      rpId: options.rpId ?? "localhost",
      rpName: "Pellora",
      origins: () => [
        `http://localhost:${links.port()}`,
        `http://127.0.0.1:${links.port()}`,
        ...(options.passkeyOrigins ?? []),
      ],
    },
    uiEvents: new UiEventHub(() => data.family.id, now),
    routeReports: [],
    visionStatus: () => links.vision().status(),
    visionEvents: () => links.vision().events,
    visionHub: () => links.vision(),
    pinThrottle: new PinThrottle(now),
    system: new SystemStore(
      demoSystem(data),
      { runtimeDir: null, logDir: null, updateStepMs: 1500, backupMs: 1200, ...options.system },
      now,
    ),
    now,
    publicUrl: () => `http://${HOST}:${links.port()}`,
  };
}
