// A recording transport for client tests.
import { vi } from "vitest";

export interface RecordedCall {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: string | undefined;
}

export type Answer = { status?: number; body?: unknown; text?: string };

/** A fetch that records each call and answers with `answer` (JSON body unless `text`). */
export function fakeFetch(answer: Answer | ((call: RecordedCall) => Answer) = { body: { data: {} } }) {
  const calls: RecordedCall[] = [];
  const impl = vi.fn(async (input: string, init?: RequestInit) => {
    const headers: Record<string, string> = {};
    for (const [k, v] of Object.entries((init?.headers ?? {}) as Record<string, string>)) headers[k.toLowerCase()] = v;
    const call: RecordedCall = {
      url: input,
      method: init?.method ?? "GET",
      headers,
      body: typeof init?.body === "string" ? init.body : undefined,
    };
    calls.push(call);
    const a = typeof answer === "function" ? answer(call) : answer;
    const text = a.text ?? JSON.stringify(a.body ?? null);
    return new Response(text, { status: a.status ?? 200, headers: { "content-type": "application/json" } });
  });
  return { impl, calls };
}

export const BASE = "http://core.test/api/v1";
