// The stand-in's /api/v1 endpoints over the demo family. Every answer is checked against
// the front end's own records before it leaves, so the two cannot drift apart.
import { randomBytes } from "node:crypto";
import { z } from "zod";
import {
  ApiErrorBody,
  FamilySetupRequest,
  HealthStatus,
  KioskRouteInput,
  PersonalDashboard,
  PinLoginInput,
  PinLoginResult,
  Profile,
  SessionInfo,
  SetupStatus,
  User,
  listEnvelope,
  singleEnvelope,
  type SessionScope,
} from "../../../apps/kiosk/src/records";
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
}

export interface ApiRequest {
  method: string;
  /** Path below /api/v1, raw (still percent-encoded). */
  path: string;
  query: URLSearchParams;
  headers: Record<string, string | string[] | undefined>;
  body: unknown;
}

export interface ApiReply {
  status: number;
  body: unknown;
}

class ApiFailure extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly details: unknown = null,
  ) {
    super(message);
  }
}

type TokenRule = "none" | "required" | "optional";

interface Context {
  params: string[];
  query: URLSearchParams;
  body: unknown;
  session: Session | null;
  state: ApiState;
}

interface Route {
  method: string;
  pattern: RegExp;
  token: TokenRule;
  /** The envelope the answer must match. */
  schema: z.ZodType;
  handle(ctx: Context): unknown;
}

const today = () => new Date().toISOString().slice(0, 10);

function parseBody<T extends z.ZodType>(schema: T, body: unknown): z.output<T> {
  const result = schema.safeParse(body);
  if (!result.success) {
    throw new ApiFailure(400, "VALIDATION_ERROR", "Die Anfrage ist ungültig.", {
      issues: result.error.issues.map((i) => ({ path: i.path.map(String).join("."), message: i.message })),
    });
  }
  return result.data;
}

function memberOf(state: ApiState, userId: string) {
  const member = state.data.members.find((m) => m.user.id === userId);
  if (!member) throw new ApiFailure(404, "NOT_FOUND", "Diese Person gibt es nicht.");
  return member;
}

const routes: Route[] = [
  {
    method: "GET",
    pattern: /^\/health$/,
    token: "none",
    schema: singleEnvelope(HealthStatus),
    handle: ({ state }) => ({
      data: {
        status: "READY",
        service: "pellora-server",
        database: { status: "OK", journalMode: "wal", foreignKeys: true, busyTimeout: 5000, migrationsOk: true },
        sync: { status: "OK", pendingSyncCount: 0, failedSyncCount: 0, connectivity: "ONLINE" },
        vision: {
          serviceConnected: state.visionConnections > 0,
          status: state.visionConnections > 0 ? "READY" : "UNKNOWN",
          mode: "OFF",
          cameraConnected: false,
          lastSeenAt: null,
        },
        timestamp: new Date().toISOString(),
      },
    }),
  },
  {
    method: "GET",
    pattern: /^\/setup\/status$/,
    token: "none",
    schema: singleEnvelope(SetupStatus),
    handle: ({ state }) => ({ data: { hasFamily: true, family: state.data.family } }),
  },
  {
    method: "POST",
    pattern: /^\/setup\/family$/,
    token: "none",
    schema: singleEnvelope(z.never()),
    handle: ({ body }) => {
      parseBody(FamilySetupRequest, body);
      throw new ApiFailure(409, "FAMILY_EXISTS", "Die Familie ist bereits eingerichtet.");
    },
  },
  {
    method: "GET",
    pattern: /^\/profiles$/,
    token: "none",
    schema: listEnvelope(Profile),
    handle: ({ state }) => {
      const data = state.data.members.map(({ user, starTotal }) => ({
        id: user.id,
        displayName: user.displayName,
        role: user.role,
        avatar: user.avatar,
        color: user.color,
        active: user.active,
        starTotal,
      }));
      return { data, meta: { count: data.length } };
    },
  },
  {
    method: "GET",
    pattern: /^\/users$/,
    token: "required",
    schema: listEnvelope(User),
    handle: ({ state }) => {
      const data = state.data.members.map((m) => m.user);
      return { data, meta: { count: data.length } };
    },
  },
  {
    method: "GET",
    pattern: /^\/session$/,
    token: "optional",
    schema: singleEnvelope(SessionInfo),
    handle: ({ session }) => ({
      data: {
        parentAuthenticated: session?.scope === "PARENT",
        parentUserId: session?.scope === "PARENT" ? session.userId : null,
      },
    }),
  },
  {
    method: "PUT",
    pattern: /^\/kiosk\/route$/,
    token: "none",
    schema: singleEnvelope(KioskRouteInput),
    handle: ({ body, state }) => {
      const { route } = parseBody(KioskRouteInput, body);
      state.routeReports.push(route);
      return { data: { route } };
    },
  },
  {
    method: "POST",
    pattern: /^\/auth\/session\/pin$/,
    token: "none",
    schema: singleEnvelope(PinLoginResult),
    handle: ({ body, state }) => {
      const input = parseBody(PinLoginInput, body);
      const member = state.data.members.find((m) => m.user.id === input.userId && m.user.active);
      const refused = { authenticated: false, sessionToken: null, scope: null, role: null, userId: null };
      if (!member) return { data: refused };
      if (member.pin !== null && member.pin !== input.pin) return { data: refused };
      const token = randomBytes(32).toString("hex");
      const scope: SessionScope = member.user.role === "PARENT" ? "PARENT" : "SELF";
      state.sessions.set(token, { userId: member.user.id, scope });
      return {
        data: { authenticated: true, sessionToken: token, scope, role: member.user.role, userId: member.user.id },
      };
    },
  },
  {
    method: "DELETE",
    pattern: /^\/auth\/session$/,
    token: "required",
    schema: singleEnvelope(z.object({ loggedOut: z.literal(true) })),
    handle: ({ state, session }) => {
      for (const [token, s] of state.sessions) if (s === session) state.sessions.delete(token);
      return { data: { loggedOut: true } };
    },
  },
  {
    method: "GET",
    pattern: /^\/dashboard\/users\/([^/]+)$/,
    token: "optional",
    schema: singleEnvelope(PersonalDashboard),
    handle: ({ params, state }) => {
      const { user } = memberOf(state, params[0]!);
      const hour = Number(
        new Intl.DateTimeFormat("de-DE", { hour: "numeric", hourCycle: "h23", timeZone: state.data.family.timezone }).format(
          new Date(),
        ),
      );
      const greeting = hour < 11 ? "Guten Morgen" : hour < 18 ? "Guten Tag" : "Guten Abend";
      return {
        data: {
          user,
          date: today(),
          greeting,
          eventsToday: [],
          tasksToday: [],
          routinesToday: [],
          widgets: [],
          tomorrow: { events: [], tasks: [], routines: [] },
          summary: { tasks: { completed: 0, total: 0 }, routines: { completed: 0, total: 0 } },
        },
      };
    },
  },
];

function errorReply(status: number, code: string, message: string, details: unknown = null): ApiReply {
  const body = { error: { code, message, details } };
  ApiErrorBody.parse(body);
  return { status, body };
}

function headerText(value: string | string[] | undefined): string | undefined {
  return Array.isArray(value) ? value[0] : value;
}

/** Answers one /api/v1 request. Never throws. */
export function handleApi(state: ApiState, request: ApiRequest, log: (line: string) => void): ApiReply {
  const candidates = routes.filter((r) => r.pattern.test(request.path));
  if (candidates.length === 0) return errorReply(404, "NOT_FOUND", "Diesen Endpunkt gibt es nicht.");
  const route = candidates.find((r) => r.method === request.method);
  if (!route) return errorReply(405, "METHOD_NOT_ALLOWED", "Diese Methode ist hier nicht erlaubt.");

  let params: string[];
  try {
    params = (route.pattern.exec(request.path) ?? []).slice(1).map((p) => decodeURIComponent(p));
  } catch {
    return errorReply(400, "BAD_PATH", "Der Pfad ist ungültig.");
  }

  let session: Session | null = null;
  const token = headerText(request.headers["x-session-token"]);
  if (route.token !== "none") {
    if (token !== undefined && token !== "") session = state.sessions.get(token) ?? null;
    const unknownToken = token !== undefined && token !== "" && session === null;
    if ((route.token === "required" && session === null) || unknownToken) {
      return errorReply(401, "UNAUTHORIZED", "Keine gültige Sitzung. Bitte melde dich an.");
    }
  }

  try {
    const body = route.handle({ params, query: request.query, body: request.body, session, state });
    const checked = route.schema.safeParse(body);
    if (!checked.success) {
      log(`answer of ${request.method} ${request.path} does not match its record: ${checked.error.message}`);
      return errorReply(500, "STANDIN_CONTRACT_VIOLATION", "Die Antwort passt nicht zum Datensatz.");
    }
    return { status: 200, body };
  } catch (error) {
    if (error instanceof ApiFailure) return errorReply(error.status, error.code, error.message, error.details);
    log(`${request.method} ${request.path} failed: ${String(error)}`);
    return errorReply(500, "INTERNAL", "Interner Fehler.");
  }
}
