// Settings of the stand-in core, read from the environment the supervisor hands its core.

export type PortMode = "preferred_with_fallback" | "fixed" | "ephemeral";
export type StandinSeed = "demo" | "empty";

export interface StandinConfig {
  host: string;
  port: number;
  portMode: PortMode;
  readyFile: string | null;
  visionSecret: string | null;
  staticDir: string | null;
  extraOrigins: string[];
  version: string;
  /** Passkeys' relying party id. */
  rpId: string;
  /** Page origins passkey ceremonies may come from besides the stand-in's own. */
  passkeyOrigins: string[];
  sessionTtlMs: number;
  /** Answers the /__standin/ controls of browser tests; never set in the demo. */
  testControl: boolean;
  /** What the stand-in starts with: the demo family, or no family at all. */
  seed: StandinSeed;
  /** The supervisor's runtime and log folders, when it started the stand-in. */
  runtimeDir: string | null;
  logDir: string | null;
}

import { DEFAULT_SESSION_TTL_MS } from "./sessions";

export const DEFAULT_PORT = 43120;

const PORT_MODES: Record<string, PortMode> = {
  preferred_with_fallback: "preferred_with_fallback",
  preferred: "preferred_with_fallback",
  fixed: "fixed",
  strict: "fixed",
  ephemeral: "ephemeral",
  random: "ephemeral",
  dynamic: "ephemeral",
};

/** Reads the settings; returns an error text for a value that cannot be used. */
export function readConfig(
  env: NodeJS.ProcessEnv,
  defaults: { staticDir: string | null; version: string },
): StandinConfig | string {
  const modeText = (env.PELLORA_PORT_MODE ?? "").trim().toLowerCase();
  const portMode = modeText === "" ? "preferred_with_fallback" : PORT_MODES[modeText];
  if (!portMode) return `unknown PELLORA_PORT_MODE: ${env.PELLORA_PORT_MODE}`;

  const portText = (env.PELLORA_PORT ?? "").trim();
  let port = DEFAULT_PORT;
  if (portText !== "") {
    if (!/^[0-9]{1,5}$/.test(portText) || Number(portText) > 65535) return `invalid PELLORA_PORT: ${env.PELLORA_PORT}`;
    port = Number(portText);
  }

  const list = (text: string | undefined) =>
    (text ?? "")
      .split(",")
      .map((o) => o.trim())
      .filter((o) => o !== "");
  const extraOrigins = list(env.PELLORA_STANDIN_ALLOWED_ORIGINS);

  const ttlText = (env.PELLORA_STANDIN_SESSION_TTL_S ?? "").trim();
  let sessionTtlMs = DEFAULT_SESSION_TTL_MS;
  if (ttlText !== "") {
    if (!/^[0-9]{1,7}$/.test(ttlText) || Number(ttlText) < 1) {
      return `invalid PELLORA_STANDIN_SESSION_TTL_S: ${env.PELLORA_STANDIN_SESSION_TTL_S}`;
    }
    sessionTtlMs = Number(ttlText) * 1000;
  }

  const seedText = (env.PELLORA_STANDIN_SEED ?? "").trim().toLowerCase();
  if (seedText !== "" && seedText !== "demo" && seedText !== "empty") {
    return `unknown PELLORA_STANDIN_SEED: ${env.PELLORA_STANDIN_SEED}`;
  }

  return {
    host: "127.0.0.1",
    port,
    portMode,
    readyFile: env.PELLORA_CORE_READY_FILE?.trim() ? env.PELLORA_CORE_READY_FILE : null,
    visionSecret: env.PELLORA_VISION_SECRET ? env.PELLORA_VISION_SECRET : null,
    staticDir: env.PELLORA_STANDIN_STATIC_DIR?.trim() ? env.PELLORA_STANDIN_STATIC_DIR : defaults.staticDir,
    extraOrigins,
    version: defaults.version,
    rpId: env.PELLORA_STANDIN_RP_ID?.trim() || "localhost",
    passkeyOrigins: list(env.PELLORA_STANDIN_PASSKEY_ORIGINS),
    sessionTtlMs,
    testControl: env.PELLORA_STANDIN_TEST_CONTROL === "1",
    seed: seedText === "empty" ? "empty" : "demo",
    runtimeDir: env.PELLORA_RUNTIME_DIR?.trim() ? env.PELLORA_RUNTIME_DIR : null,
    logDir: env.PELLORA_LOG_DIR?.trim() ? env.PELLORA_LOG_DIR : null,
  };
}
