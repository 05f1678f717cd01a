// The stand-in's state in memory: the demo family, the open sessions and what tests look at.
import type { SessionScope } from "@pellora/contracts";

import type { PinThrottle } from "./pinCheck";
import type { DemoData } from "./seed";

export interface Session {
  userId: string;
  scope: SessionScope;
}

export interface ApiState {
  data: DemoData;
  sessions: Map<string, Session>;
  routeReports: string[];
  visionConnections: number;
  pinThrottle: PinThrottle;
  /** Pushes a UI event to every page on /ws. */
  emit(name: string, actorUserId: string | null, payload?: unknown): void;
}
