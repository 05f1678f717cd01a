// Controls for browser tests, answered under /__standin/ only when the settings enable them
// (never in the demo): push a UI event, count or drop the UI sockets, end every session, or make the
// API answer with a delay or an error status, or set the football request quota.
import type { IncomingMessage, ServerResponse } from "node:http";

import { z } from "zod/mini";

import { errorBody, readJsonBody, sendJson } from "./httpJson";
import type { ApiState } from "./state";
import { VISION_HOOK_PREFIX } from "./vision";

/** Where the controls answer; the vision hooks below it have their own. */
export const TEST_CONTROL_PREFIX = "/__standin/";

export interface ApiFault {
  /** The part of the path below /api/v1 a fault applies to (a prefix); every path when empty. */
  pathPrefix: string;
  delayMs: number;
  /** An error status to answer with, or none to answer normally after the delay. */
  status: number | null;
}

export interface TestControls {
  faults: ApiFault[];
  dropUiSockets(): void;
  /** How many /ws clients are connected. */
  uiSocketCount(): number;
}

const UiEventInput = z.object({
  name: z.string().check(z.minLength(1)),
  payload: z.optional(z.unknown()),
  /** Sends the event this many times at once (a burst). */
  repeat: z._default(z.number().check(z.int(), z.minimum(1), z.maximum(1000)), 1),
});
const count = z.nullable(z.number().check(z.int(), z.minimum(0)));
const FootballQuotaInput = z.object({ limit: count, remaining: count, used: count });
const FaultInput = z.object({
  pathPrefix: z._default(z.string(), ""),
  delayMs: z._default(z.number().check(z.int(), z.minimum(0), z.maximum(60_000)), 0),
  status: z._default(z.nullable(z.number().check(z.int(), z.minimum(400), z.maximum(599))), null),
});

export type ControlReply = { status: number; body: unknown };

/** Answers one control request; `body` is the parsed JSON body or undefined. */
export function handleTestControl(
  state: ApiState,
  controls: TestControls,
  req: IncomingMessage,
  path: string,
  body: unknown,
): ControlReply {
  if (req.method !== "POST") return { status: 405, body: { error: "POST only" } };
  switch (path) {
    case "/__standin/ui-event": {
      const input = UiEventInput.safeParse(body);
      if (!input.success) return { status: 400, body: { error: input.error.message } };
      const sent = Array.from({ length: input.data.repeat }, () =>
        state.uiEvents.publish(input.data.name, input.data.payload),
      );
      return { status: 200, body: sent.at(-1) };
    }
    case "/__standin/ui-socket-count":
      return { status: 200, body: { open: controls.uiSocketCount() } };
    case "/__standin/drop-ui-sockets":
      controls.dropUiSockets();
      return { status: 200, body: { dropped: true } };
    case "/__standin/expire-sessions":
      state.sessions.expireAll();
      return { status: 200, body: { expired: true } };
    case "/__standin/faults": {
      const input = z.array(FaultInput).safeParse(body ?? []);
      if (!input.success) return { status: 400, body: { error: input.error.message } };
      controls.faults.splice(0, controls.faults.length, ...input.data);
      return { status: 200, body: { faults: controls.faults } };
    }
    case "/__standin/football-quota": {
      const input = FootballQuotaInput.safeParse(body);
      if (!input.success) return { status: 400, body: { error: input.error.message } };
      state.data.football.quota = input.data;
      return { status: 200, body: input.data };
    }
    default:
      return { status: 404, body: { error: "unknown control" } };
  }
}

/** The first fault for an API path below /api/v1, if any. */
export function faultFor(controls: TestControls, apiPath: string): ApiFault | null {
  return controls.faults.find((f) => apiPath.startsWith(f.pathPrefix)) ?? null;
}

/** True for a path of the controls (the vision hooks excluded). */
export function isTestControlPath(path: string): boolean {
  return path.startsWith(TEST_CONTROL_PREFIX) && !path.startsWith(VISION_HOOK_PREFIX);
}

/** Reads the control request's body and answers it. */
export async function answerTestControl(
  state: ApiState,
  controls: TestControls,
  req: IncomingMessage,
  res: ServerResponse,
  path: string,
): Promise<void> {
  const read = await readJsonBody(req, res, { error: "invalid JSON" });
  if (!read) return;
  const reply = handleTestControl(state, controls, req, path, read.body);
  sendJson(res, reply.status, reply.body);
}

/**
 * Applies the first fault set for an API path below /api/v1: waits its delay, then answers its
 * error status. True when the request has been answered that way.
 */
export async function answerFault(controls: TestControls, apiPath: string, res: ServerResponse): Promise<boolean> {
  const fault = faultFor(controls, apiPath);
  if (!fault) return false;
  if (fault.delayMs > 0) await new Promise((r) => setTimeout(r, fault.delayMs));
  if (fault.status === null) return false;
  sendJson(res, fault.status, errorBody("INJECTED_FAULT", "Testfehler."));
  return true;
}
