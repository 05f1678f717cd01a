// A stand-in started for one test file, and small request helpers against it.
import { type RunningStandin, type StandinOptions, startStandin } from "../src/server";
import { FACE_EMBEDDING_LENGTH } from "../src/vision";

export const quiet = () => undefined;

export async function startTestStandin(options: Partial<StandinOptions> = {}): Promise<RunningStandin> {
  return startStandin({
    port: 0,
    portMode: "ephemeral",
    visionSecret: "s3cret",
    staticDir: null,
    log: quiet,
    ...options,
  });
}

export interface Answer {
  status: number;
  body: { data?: unknown; error?: { code: string; message: string } };
}

export async function call(
  core: RunningStandin,
  method: string,
  path: string,
  options: { token?: string; body?: unknown } = {},
): Promise<Answer> {
  const headers: Record<string, string> = { "content-type": "application/json" };
  if (options.token !== undefined) headers["x-session-token"] = options.token;
  const res = await fetch(`${core.httpUrl}/api/v1${path}`, {
    method,
    headers,
    body: options.body === undefined ? undefined : JSON.stringify(options.body),
  });
  return { status: res.status, body: (await res.json()) as Answer["body"] };
}

/** Signs in with a PIN (or none) and returns the session token. */
export async function signIn(core: RunningStandin, userId: string, pin?: string): Promise<string> {
  const answer = await call(core, "POST", "/auth/session/pin", { body: { userId, pin } });
  const data = answer.body.data as { sessionToken: string | null };
  if (!data.sessionToken) throw new Error(`sign-in of ${userId} refused`);
  return data.sessionToken;
}

/** A face embedding of the model's length: `head`, then zeros. */
export const faceVector = (...head: number[]): number[] => [
  ...head,
  ...new Array<number>(FACE_EMBEDDING_LENGTH - head.length).fill(0),
];
