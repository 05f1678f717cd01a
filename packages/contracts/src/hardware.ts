// Records of the core's contract with the optional hardware agent: NFC credentials and the agent's
// messages. The front end calls no endpoint that answers with them, so nothing here checks an
// answer; they write down the shapes the agent and the core exchange.
import { z } from "zod/mini";

import { Id, wholeNumber } from "./blocks";

export const NfcPurpose = z.enum(["PROFILE_SELECT", "OPEN_WIDGET", "OPEN_ROUTE", "TRIGGER_ROUTINE"]);

export const NfcCredential = z.object({
  id: Id,
  familyId: Id,
  userId: Id,
  purpose: NfcPurpose,
  credentialKind: z.enum(["UID_FINGERPRINT", "SECURE_CHALLENGE"]),
  actionSummary: z.nullable(z.string()),
  label: z.nullable(z.string()),
  active: z.boolean(),
  createdAt: z.string(),
  updatedAt: z.string(),
});

export const NfcAssignmentStart = z.object({ userId: Id });
export const NfcAssignmentOptions = z.object({
  label: z.optional(z.string().check(z.maxLength(80))),
  purpose: z._default(NfcPurpose, "PROFILE_SELECT"),
});
export const NfcTagRead = z.object({
  credentialId: Id,
  purpose: NfcPurpose,
  userId: z.nullable(Id),
  agentId: z.string().check(z.minLength(1)),
  readerId: z.string().check(z.minLength(1)),
});
export const NfcAssignmentState = z.object({
  active: z.boolean(),
  userId: z.nullable(Id),
  expiresAt: z.nullable(z.string()),
  candidateTagDetected: z.boolean(),
});

const nonEmpty = z.string().check(z.minLength(1));
const agentState = z.enum(["READY", "DEGRADED", "ERROR"]);

export const AgentEnvelope = z.object({
  version: wholeNumber(1),
  id: nonEmpty,
  type: nonEmpty,
  agentId: nonEmpty,
  timestamp: z.string(),
  correlationId: z.optional(z.string()),
  payload: z.unknown(),
});

export const AgentPayloads = {
  hello: z.object({
    protocolVersion: wholeNumber(1),
    agentVersion: nonEmpty,
    platform: z.enum(["windows", "linux"]),
    capabilities: z.array(z.string()),
  }),
  status: z.object({ status: agentState, readers: wholeNumber(0) }),
  helloAnswer: z.object({ protocolVersion: wholeNumber(1), accepted: z.boolean() }),
  readerFound: z.object({ readerId: nonEmpty, nativeName: nonEmpty, type: z.literal("nfc") }),
  readerReference: z.object({ readerId: z.string() }),
  tagSeen: z.object({ readerId: z.string(), tagIdentifier: z.string() }),
  error: z.object({ readerId: z.optional(z.string()), code: nonEmpty, message: z.string() }),
  empty: z.object({}),
  wakeRequest: z.object({ reason: z.literal("motion") }),
  health: z.object({ status: agentState, readers: wholeNumber(0), uptime: z.number().check(z.minimum(0)) }),
  presence: z.object({ userId: Id, method: z.enum(["NFC", "FACE", "PHONE", "BLE"]), agentId: nonEmpty }),
} as const;
