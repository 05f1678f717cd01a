// The stand-in's state in memory: the demo family, sessions, passkeys and what tests look at.
import type { VisionHealth } from "@pellora/contracts";

import type { PasskeyStore } from "./passkeyStore";
import type { PinThrottle } from "./pinCheck";
import type { DemoData } from "./seed";
import type { SessionStore } from "./sessions";
import type { SystemStore } from "./system/store";
import type { UiEventHub } from "./uiEvents";
import type { VisionEnvelope, VisionHub } from "./vision";

export type { Session } from "./sessions";

/** Where passkeys are valid: the relying party's id and name, and the page origins it accepts. */
export interface PasskeySettings {
  rpId: string;
  rpName: string;
  /** The origins a ceremony's client data may name. */
  origins(): string[];
}

export interface ApiState {
  data: DemoData;
  sessions: SessionStore;
  passkeys: PasskeyStore;
  passkeySettings: PasskeySettings;
  uiEvents: UiEventHub;
  routeReports: string[];
  /** The vision sidecar as the vision socket last saw it. */
  visionStatus: () => VisionHealth;
  /** The sidecar's recorded events, oldest first. */
  visionEvents: () => readonly VisionEnvelope[];
  /** The vision socket's side, for face enrollment. */
  visionHub: () => VisionHub;
  pinThrottle: PinThrottle;
  /** Update, backups, sync queue, logs and audit trail of the system pages. */
  system: SystemStore;
  now: () => number;
  /** The stand-in's own address (scheme, host and port), for addresses it hands out. */
  publicUrl: () => string;
}
