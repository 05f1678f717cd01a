// The vision sidecar's side of the stand-in's /ws/vision, played by a browser test: a socket signed
// in with the tests' secret that sends events in the sidecar's envelope.
import WebSocket from "ws";

import { VISION_SECRET } from "./harness.mjs";

/** One event in the sidecar's envelope. */
export function visionEvent(type: string, payload: Record<string, unknown>): string {
  return JSON.stringify({
    version: 1,
    id: `evt_${crypto.randomUUID()}`,
    type,
    timestamp: new Date().toISOString(),
    serviceId: "vision-kiosk",
    payload,
  });
}

export interface VisionSidecar {
  readonly ws: WebSocket;
  send(type: string, payload: Record<string, unknown>): void;
  close(): void;
}

/** Connects to `${wsUrl}/ws/vision` as the sidecar; resolves once the socket is open. */
export async function connectSidecar(wsUrl: string): Promise<VisionSidecar> {
  const ws = new WebSocket(`${wsUrl}/ws/vision`, { headers: { authorization: `Bearer ${VISION_SECRET}` } });
  await new Promise((done, fail) => ws.once("open", done).once("error", fail));
  return {
    ws,
    send: (type, payload) => ws.send(visionEvent(type, payload)),
    close: () => ws.close(),
  };
}

/** A face embedding of the stand-in's model (512 values): `head`, then zeros. */
export const faceVector = (...head: number[]): number[] => [...head, ...new Array<number>(512 - head.length).fill(0)];
