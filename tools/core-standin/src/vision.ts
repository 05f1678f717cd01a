// The stand-in's side of the vision socket (/ws/vision): it records what the sidecar reports, sends it
// commands as a core would, builds face identities from enrollment samples, and relays identified
// persons and gestures to the page's event socket (/ws) as "person.identified" and "gesture.detected".
import { randomUUID } from "node:crypto";

import {
  DetectedGesture,
  type FaceTemplate,
  type UiEvent,
  VISION_MODES,
  type VisionHealth,
  type VisionMode,
} from "@pellora/contracts";
import type { WebSocket } from "ws";
import { z } from "zod/mini";

import { nestsWithin } from "./jsonDepth";

export const FACE_MODEL_VERSION = "insightface-buffalo_m-v1";
/** The length of an embedding of that model. */
export const FACE_EMBEDDING_LENGTH = 512;
/**
 * The embedding lengths a sample may have: the model's, and that of the sidecar's mock embedder,
 * which the demo and the tests run without a camera (it reports itself as the model).
 */
export const FACE_EMBEDDING_LENGTHS: ReadonlySet<number> = new Set([FACE_EMBEDDING_LENGTH, 128]);
export const ENROLLMENT_POSES = ["FRONTAL", "LEFT", "RIGHT"] as const;
const MAX_RECORDED_EVENTS = 2000;
/** The deepest message the sidecar sends nests three levels; anything far deeper is refused. */
const MAX_MESSAGE_DEPTH = 16;
const RelayedGestures = z.array(DetectedGesture).check(z.minLength(1), z.maxLength(16));
/** Events relayed to the pages per second at most; a flood from the sidecar is dropped beyond. */
export const MAX_RELAYED_PER_SECOND = 20;

/** One event of the sidecar, as it arrived. */
export interface VisionEnvelope {
  version: number;
  id: string;
  type: string;
  timestamp: string;
  serviceId: string;
  payload: Record<string, unknown>;
}

export interface VisionCommand {
  type: string;
  payload?: Record<string, unknown>;
}

/** A face the hub knows: the template the sidecar gets, and whose face it is. */
export interface KnownFace extends FaceTemplate {
  userId: string;
}

interface EnrollmentSession {
  sessionId: string;
  userId: string;
  modelVersion: string;
  requiredPoses: string[];
  samples: Map<string, number[]>;
  /** Keep the built template back until `keepEnrollment` (the page's confirmation). */
  hold: boolean;
}

export interface VisionHubOptions {
  familyId: string;
  /** Sends one event to every page on /ws. */
  relay: (event: UiEvent) => void;
  /** True for a person of the family. */
  knownUser: (userId: string) => boolean;
  /** Threshold put into templates built from enrollment; none leaves the sidecar's default. */
  matchThreshold?: number;
  log: (line: string) => void;
}

type Waiter = { match: (e: VisionEnvelope) => boolean; resolve: (e: VisionEnvelope) => void };

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const isFiniteNumber = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** The envelope in a message, or an error text. Only the frame is checked here; payloads by type. */
export function readEnvelope(text: string): VisionEnvelope | string {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return "not JSON";
  }
  if (!isRecord(value)) return "not an object";
  if (!nestsWithin(value, MAX_MESSAGE_DEPTH)) return "nested too deeply";
  const { version, id, type, timestamp, serviceId, payload } = value;
  if (version !== 1) return "version is not 1";
  if (typeof id !== "string" || !id.startsWith("evt_")) return "id is not an event id";
  if (typeof type !== "string" || !type.startsWith("vision.")) return "type is not a vision event";
  if (typeof timestamp !== "string" || typeof serviceId !== "string") return "timestamp or serviceId is not a text";
  if (!isRecord(payload)) return "payload is not an object";
  return { version, id, type, timestamp, serviceId, payload };
}

/** Whether `vector` has a length that is a finite positive number (Math.hypot overflows to Infinity). */
const hasUsableNorm = (vector: readonly number[]) => {
  const norm = Math.hypot(...vector);
  return Number.isFinite(norm) && norm > 0;
};

/**
 * An enrollment sample's embedding, or null when it cannot be one of the model's: not a list of
 * finite numbers, not the model's length, or without a finite positive length as a vector.
 */
export function readEmbedding(value: unknown): number[] | null {
  if (!Array.isArray(value) || !FACE_EMBEDDING_LENGTHS.has(value.length) || !value.every(isFiniteNumber)) return null;
  return hasUsableNorm(value as number[]) ? (value as number[]) : null;
}

/** The mean of the samples, scaled to unit length; null when they differ in length or cancel out. */
export function templateFromSamples(samples: number[][]): number[] | null {
  if (samples.length === 0) return null;
  const length = samples[0]!.length;
  if (samples.some((s) => s.length !== length)) return null;
  const mean = new Array<number>(length).fill(0);
  for (const s of samples) for (let i = 0; i < length; i++) mean[i]! += s[i]! / samples.length;
  if (!hasUsableNorm(mean)) return null;
  const norm = Math.hypot(...mean);
  return mean.map((v) => v / norm);
}

export class VisionHub {
  /** The sidecar's events, oldest first (the newest MAX_RECORDED_EVENTS). */
  readonly events: VisionEnvelope[] = [];
  readonly identities = new Map<string, KnownFace>();
  private readonly sockets = new Set<WebSocket>();
  private enrollment: EnrollmentSession | null = null;
  /** Templates built by held sessions, by session id, not yet handed to the sidecar. */
  private readonly held = new Map<string, KnownFace>();
  private waiters: Waiter[] = [];
  private lastHealth: VisionEnvelope | null = null;
  private relayWindow = { start: 0, count: 0 };

  constructor(private readonly options: VisionHubOptions) {}

  /** Takes a sidecar connection whose bearer secret has been checked. */
  attach(ws: WebSocket): void {
    this.sockets.add(ws);
    this.options.log("vision sidecar connected");
    ws.on("message", (data, isBinary) => {
      const envelope = readEnvelope(isBinary ? Buffer.from(data as Buffer).toString("utf8") : data.toString());
      if (typeof envelope === "string") {
        this.options.log(`vision sent an unusable message: ${envelope}`);
        return;
      }
      this.record(envelope);
      this.handle(ws, envelope);
    });
    ws.on("close", () => {
      this.sockets.delete(ws);
      this.options.log("vision sidecar disconnected");
    });
  }

  connections(): number {
    return this.sockets.size;
  }

  /** What the stand-in knows of the sidecar, for its health answer. */
  status(): VisionHealth {
    const h = this.lastHealth;
    const connected = this.sockets.size > 0;
    const reported = h?.payload.status;
    const mode = VISION_MODES.find((m): m is VisionMode => m === h?.payload.mode);
    return {
      serviceConnected: connected,
      status: connected && (reported === "READY" || reported === "DEGRADED") ? reported : "UNKNOWN",
      mode: connected && mode ? mode : "OFF",
      cameraConnected: connected && h?.payload.cameraConnected === true,
      lastSeenAt: this.events.at(-1)?.timestamp ?? null,
    };
  }

  /** Sends a command to every connected sidecar; returns how many got it. */
  send(command: VisionCommand, only?: WebSocket): number {
    const text = JSON.stringify({ type: command.type, payload: command.payload ?? {} });
    let sent = 0;
    for (const ws of only ? [only] : this.sockets) {
      if (ws.readyState === ws.OPEN) {
        ws.send(text);
        sent += 1;
      }
    }
    return sent;
  }

  /**
   * Starts an enrollment session for a person of the family; returns its id. Without `hold` the
   * template built from the samples is used at once; with it, only once `keepEnrollment` is called.
   */
  startEnrollment(
    userId: string,
    requiredPoses: readonly string[] = ENROLLMENT_POSES,
    { hold = false }: { hold?: boolean } = {},
  ): string {
    if (!this.options.knownUser(userId)) throw new Error(`unknown person: ${userId}`);
    const sessionId = `enr_${randomUUID()}`;
    this.enrollment = {
      sessionId,
      userId,
      modelVersion: FACE_MODEL_VERSION,
      requiredPoses: [...requiredPoses],
      samples: new Map(),
      hold,
    };
    this.send({
      type: "vision.enrollment.start",
      payload: { sessionId, modelVersion: FACE_MODEL_VERSION, requiredPoses: [...requiredPoses] },
    });
    return sessionId;
  }

  cancelEnrollment(): void {
    this.enrollment = null;
    this.send({ type: "vision.enrollment.cancel", payload: {} });
  }

  /** The template a held session built, or none (yet). */
  heldTemplate(sessionId: string): KnownFace | undefined {
    return this.held.get(sessionId);
  }

  /**
   * Makes the template a held session built the person's face in place of their earlier ones, hands
   * the templates to the sidecar and sets it to identification; null when the session built none.
   */
  keepEnrollment(sessionId: string): KnownFace | null {
    const built = this.held.get(sessionId);
    if (!built) return null;
    this.held.delete(sessionId);
    for (const f of [...this.identities.values()])
      if (f.userId === built.userId) this.identities.delete(f.faceIdentityId);
    this.identities.set(built.faceIdentityId, built);
    this.sendTemplates();
    this.send({ type: "vision.mode.set", payload: { mode: "IDENTIFICATION" } });
    return built;
  }

  /** Forgets what a held session built. */
  dropEnrollment(sessionId: string): void {
    this.held.delete(sessionId);
  }

  /** Sends the known face identities as templates (to one sidecar, or all). */
  sendTemplates(only?: WebSocket): number {
    const templates = [...this.identities.values()].map((f): FaceTemplate => ({
      faceIdentityId: f.faceIdentityId,
      modelVersion: f.modelVersion,
      embedding: f.embedding,
      ...(f.matchThreshold === undefined ? {} : { matchThreshold: f.matchThreshold }),
    }));
    return this.send({ type: "vision.face.templates.set", payload: { templates } }, only);
  }

  /** Resolves with the first recorded or future event that `match` accepts (tests and demos). */
  waitForEvent(match: (e: VisionEnvelope) => boolean, timeoutMs = 20000): Promise<VisionEnvelope> {
    const seen = this.events.find(match);
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const waiter: Waiter = {
        match,
        resolve: (e) => {
          clearTimeout(timer);
          resolve(e);
        },
      };
      const timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== waiter);
        reject(new Error("no such vision event arrived"));
      }, timeoutMs);
      this.waiters.push(waiter);
    });
  }

  close(): void {
    for (const ws of this.sockets) ws.terminate();
    this.sockets.clear();
  }

  private record(envelope: VisionEnvelope): void {
    this.events.push(envelope);
    if (this.events.length > MAX_RECORDED_EVENTS) this.events.splice(0, this.events.length - MAX_RECORDED_EVENTS);
    if (envelope.type === "vision.health") this.lastHealth = envelope;
    const ready = this.waiters.filter((w) => w.match(envelope));
    this.waiters = this.waiters.filter((w) => !ready.includes(w));
    for (const w of ready) w.resolve(envelope);
  }

  private relay(name: string, payload: unknown, occurredAt: string): void {
    const now = Date.now();
    if (now - this.relayWindow.start >= 1000) this.relayWindow = { start: now, count: 0 };
    if (this.relayWindow.count >= MAX_RELAYED_PER_SECOND) return;
    this.relayWindow.count += 1;
    this.options.relay({ id: `evt_${randomUUID()}`, name, occurredAt, familyId: this.options.familyId, payload });
  }

  private handle(ws: WebSocket, e: VisionEnvelope): void {
    switch (e.type) {
      case "vision.ready":
        // Every connection starts without templates: hand them over again and look for faces.
        if (this.identities.size > 0) {
          this.sendTemplates(ws);
          this.send({ type: "vision.mode.set", payload: { mode: "IDENTIFICATION" } }, ws);
        }
        return;
      case "vision.face.identified": {
        const candidates = Array.isArray(e.payload.candidates) ? e.payload.candidates : [];
        for (const c of candidates) {
          if (!isRecord(c) || typeof c.faceIdentityId !== "string" || !isFiniteNumber(c.confidence)) continue;
          const identity = this.identities.get(c.faceIdentityId);
          if (!identity) {
            this.options.log("vision identified a face identity the stand-in does not know");
            continue;
          }
          this.relay(
            "person.identified",
            { userId: identity.userId, faceIdentityId: identity.faceIdentityId, confidence: c.confidence },
            e.timestamp,
          );
        }
        return;
      }
      case "vision.gesture.detected": {
        // Only what the page's record knows goes out; other fields of the sidecar stay here.
        const gestures = RelayedGestures.safeParse(e.payload.gestures);
        if (gestures.success) this.relay("gesture.detected", { gestures: gestures.data }, e.timestamp);
        else this.options.log("vision sent gestures that do not match their record");
        return;
      }
      case "vision.enrollment.sample.accepted":
        this.takeSample(e);
        return;
      default:
        return;
    }
  }

  private takeSample(e: VisionEnvelope): void {
    const session = this.enrollment;
    const { sessionId, pose, modelVersion } = e.payload;
    const embedding = readEmbedding(e.payload.embedding);
    if (!session || sessionId !== session.sessionId || typeof pose !== "string" || embedding === null) return;
    if (modelVersion !== session.modelVersion || !session.requiredPoses.includes(pose)) return;
    session.samples.set(pose, embedding);
    if (!session.requiredPoses.every((p) => session.samples.has(p))) return;
    const template = templateFromSamples([...session.samples.values()]);
    this.enrollment = null;
    if (template === null) {
      this.options.log("enrollment samples do not make a template");
      return;
    }
    const faceIdentityId = `face_${session.userId}`;
    const identity: KnownFace = {
      faceIdentityId,
      userId: session.userId,
      modelVersion: session.modelVersion,
      embedding: template,
      ...(this.options.matchThreshold === undefined ? {} : { matchThreshold: this.options.matchThreshold }),
    };
    if (session.hold) {
      // The person's earlier face stays in use until this one is confirmed.
      this.held.set(session.sessionId, identity);
      this.options.log(`face template for ${session.userId} waits for confirmation`);
      return;
    }
    this.identities.set(faceIdentityId, identity);
    this.options.log(`face identity ready for ${session.userId}`);
    this.sendTemplates();
    this.send({ type: "vision.mode.set", payload: { mode: "IDENTIFICATION" } });
  }
}

export interface HookReply {
  status: number;
  body: unknown;
}

export const VISION_HOOK_PREFIX = "/__standin/vision/";

/**
 * The stand-in's test and demo hooks under /__standin/vision/ (never part of a real core). Every call
 * needs the vision secret as bearer, like the sidecar itself. Returns null for other paths.
 */
export function handleVisionHook(
  hub: VisionHub,
  request: { method: string; path: string; authorized: boolean; body: unknown; query: URLSearchParams },
): HookReply | null {
  if (!request.path.startsWith(VISION_HOOK_PREFIX)) return null;
  if (!request.authorized) return { status: 401, body: { error: "vision secret required" } };
  const action = `${request.method} ${request.path.slice(VISION_HOOK_PREFIX.length)}`;
  const body = isRecord(request.body) ? request.body : {};
  switch (action) {
    case "GET status":
      return {
        status: 200,
        body: {
          ...hub.status(),
          connections: hub.connections(),
          identities: [...hub.identities.values()].map(({ faceIdentityId, userId }) => ({ faceIdentityId, userId })),
        },
      };
    case "GET events": {
      const type = request.query.get("type");
      return { status: 200, body: { events: type ? hub.events.filter((e) => e.type === type) : hub.events } };
    }
    case "POST command": {
      if (typeof body.type !== "string" || !body.type.startsWith("vision.")) {
        return { status: 400, body: { error: "type must be a vision command type" } };
      }
      if (body.payload !== undefined && !isRecord(body.payload))
        return { status: 400, body: { error: "payload must be an object" } };
      return {
        status: 200,
        body: { sent: hub.send({ type: body.type, payload: body.payload as Record<string, unknown> | undefined }) },
      };
    }
    case "POST enroll": {
      if (typeof body.userId !== "string") return { status: 400, body: { error: "userId must be a text" } };
      const poses = body.requiredPoses;
      if (poses !== undefined && !(Array.isArray(poses) && poses.every((p) => typeof p === "string"))) {
        return { status: 400, body: { error: "requiredPoses must be a list of texts" } };
      }
      try {
        return { status: 200, body: { sessionId: hub.startEnrollment(body.userId, poses as string[] | undefined) } };
      } catch (error) {
        return { status: 404, body: { error: (error as Error).message } };
      }
    }
    case "POST cancel-enrollment":
      hub.cancelEnrollment();
      return { status: 200, body: {} };
    case "POST templates":
      return { status: 200, body: { sent: hub.sendTemplates() } };
    default:
      return { status: 404, body: { error: "unknown vision hook" } };
  }
}
