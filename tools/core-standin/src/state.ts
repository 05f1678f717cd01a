// The stand-in's state in memory: the demo family, the open sessions and what tests look at.
import type { SessionScope } from "@pellora/contracts";

import type { PinThrottle } from "./pinCheck";
import type { DemoData } from "./seed";
import type { VisionStatus } from "./vision";

export interface Session {
  userId: string;
  scope: SessionScope;
}

export interface ApiState {
  data: DemoData;
  sessions: Map<string, Session>;
  routeReports: string[];
  /** The vision sidecar as the vision socket last saw it. */
  visionStatus: () => VisionStatus;
  pinThrottle: PinThrottle;
  /** Pushes a UI event to every page on /ws. */
  emit(name: string, actorUserId: string | null, payload?: unknown): void;
}
