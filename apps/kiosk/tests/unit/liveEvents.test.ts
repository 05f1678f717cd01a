import type { UiEvent } from "@pellora/contracts";
import { QueryClient } from "@tanstack/react-query";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { useKioskSessionStore } from "../../src/features/auth/kioskSession";
import { connectEventSocket, parseUiEvent, type SocketPlatform } from "../../src/features/live/eventSocket";
import { createHeartRainBurst, HEART_COLORS } from "../../src/features/live/heartRain";
import { createLiveEventHandler, gestureSummary } from "../../src/features/live/liveEventHandler";
import { markLocalMutation, resetLiveRefresh, scheduleLiveRefresh } from "../../src/features/live/liveRefresh";
import { acquirePageEventSocket, RELEASE_GRACE_MS } from "../../src/features/live/pageEventSocket";

/** A socket the test drives by hand. */
class FakeSocket {
  onopen: (() => void) | null = null;
  onclose: (() => void) | null = null;
  onmessage: ((m: { data: unknown }) => void) | null = null;
  closed = false;
  constructor(readonly url: string) {}
  close() {
    if (this.closed) return;
    this.closed = true;
    this.onclose?.();
  }
  open() {
    this.onopen?.();
  }
  fail() {
    this.closed = true;
    this.onclose?.();
  }
}

function fakePlatform() {
  const sockets: FakeSocket[] = [];
  const platform: SocketPlatform = {
    createSocket: (url) => {
      const s = new FakeSocket(url);
      sockets.push(s);
      return s as unknown as WebSocket;
    },
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  };
  return { sockets, platform };
}

const event = (name: string, payload?: unknown): UiEvent => ({
  id: "e1",
  name,
  occurredAt: "2026-01-01T10:00:00Z",
  familyId: "f1",
  ...(payload === undefined ? {} : { payload }),
});

beforeEach(() => {
  vi.useFakeTimers();
  resetLiveRefresh();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("event socket", () => {
  it("reconnects after 500, 1000, 2000, 4000 and 5000 ms and starts over after an open", () => {
    const { sockets, platform } = fakePlatform();
    const statuses: string[] = [];
    const stop = connectEventSocket(
      "ws://core/ws",
      () => undefined,
      (s) => statuses.push(s),
      platform,
    );
    const waits: number[] = [];
    for (let i = 0; i < 5; i++) {
      sockets.at(-1)!.fail();
      const before = sockets.length;
      let waited = 0;
      while (sockets.length === before) {
        vi.advanceTimersByTime(100);
        waited += 100;
      }
      waits.push(waited);
    }
    expect(waits).toEqual([500, 1000, 2000, 4000, 5000]);
    sockets.at(-1)!.open();
    sockets.at(-1)!.fail();
    vi.advanceTimersByTime(499);
    const count = sockets.length;
    vi.advanceTimersByTime(1);
    expect(sockets.length).toBe(count + 1);
    expect(statuses.slice(0, 4)).toEqual(["connecting", "closed", "connecting", "closed"]);
    stop();
  });

  it("a stop cancels a pending reconnect and reports the close, then nothing more", () => {
    const { sockets, platform } = fakePlatform();
    const statuses: string[] = [];
    const stop = connectEventSocket(
      "ws://core/ws",
      () => undefined,
      (s) => statuses.push(s),
      platform,
    );
    sockets[0]!.fail();
    stop();
    vi.advanceTimersByTime(60_000);
    expect(sockets).toHaveLength(1);
    expect(statuses).toEqual(["connecting", "closed"]);

    const second = fakePlatform();
    const seen: string[] = [];
    const stop2 = connectEventSocket(
      "ws://core/ws",
      () => undefined,
      (s) => seen.push(s),
      second.platform,
    );
    second.sockets[0]!.open();
    stop2();
    expect(seen).toEqual(["connecting", "open", "closed"]);
  });

  it.each([
    ["a well-formed event", JSON.stringify(event("task.completed")), true],
    ["an event without payload", JSON.stringify({ id: "1", name: "x", occurredAt: "t", familyId: null }), true],
    ["familyId missing", JSON.stringify({ id: "1", name: "x", occurredAt: "t" }), false],
    ["an empty name", JSON.stringify({ id: "1", name: "", occurredAt: "t", familyId: null }), false],
    ["not JSON", "{", false],
    ["a binary frame", new ArrayBuffer(2), false],
  ])("%s -> delivered %s", (_name, data, delivered) => {
    expect(parseUiEvent(data) !== null).toBe(delivered);
  });
});

describe("live refresh", () => {
  const client = () => {
    const queryClient = new QueryClient();
    const invalidated: string[] = [];
    vi.spyOn(queryClient, "invalidateQueries").mockImplementation(async (filters) => {
      invalidated.push(String((filters?.queryKey as string[])[0]));
    });
    return { queryClient, invalidated };
  };
  const FIVE = ["tasks", "routines", "calendars", "calendar-events", "dashboard"];

  it("ten events 50 ms apart give one refresh of the five keys, 150 ms after the last", () => {
    const { queryClient, invalidated } = client();
    for (let i = 0; i < 10; i++) {
      scheduleLiveRefresh(queryClient, "task.completed");
      vi.advanceTimersByTime(50);
    }
    vi.advanceTimersByTime(99);
    expect(invalidated).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(invalidated).toEqual(FIVE);
  });

  it.each([
    ["400 ms after a local change: skipped", 400, []],
    ["1200 ms after a local change: refreshed", 1200, FIVE],
  ])("%s", (_name, after, expected) => {
    const { queryClient, invalidated } = client();
    markLocalMutation(Date.now());
    vi.advanceTimersByTime(after);
    scheduleLiveRefresh(queryClient, "task.completed");
    vi.advanceTimersByTime(150);
    expect(invalidated).toEqual(expected);
  });

  it("names outside the list leave a pending refresh as it is", () => {
    const { queryClient, invalidated } = client();
    scheduleLiveRefresh(queryClient, "routine.completed");
    vi.advanceTimersByTime(100);
    scheduleLiveRefresh(queryClient, "person.identified");
    vi.advanceTimersByTime(50);
    expect(invalidated).toEqual(FIVE);
  });
});

describe("live event handler", () => {
  const setup = () => {
    const queryClient = new QueryClient();
    const invalidated: string[] = [];
    vi.spyOn(queryClient, "invalidateQueries").mockImplementation(async (filters) => {
      invalidated.push(String((filters?.queryKey as string[])[0]));
    });
    const rain = vi.fn();
    const handler = createLiveEventHandler({ queryClient, startHeartRain: rain, now: () => Date.now() });
    return { handler, rain, invalidated };
  };

  it.each([
    [{ gestures: [{ gesture: "THUMB_UP" }, { gesture: "ILOVEYOU" }] }, "THUMB_UP,ILOVEYOU"],
    [{ gestures: [{ gesture: "WAVE" }, 3, { gesture: 7 }] }, "WAVE,UNKNOWN,UNKNOWN"],
    [{ gestures: [] }, null],
    [{}, null],
    [null, null],
  ])("gesture summary of %j is %s", (payload, summary) => {
    expect(gestureSummary(payload)).toBe(summary);
  });

  it("heart rain on ILOVEYOU at most every 3 s; the summary follows every event", () => {
    const { handler, rain } = setup();
    const love = event("gesture.detected", { gestures: [{ gesture: "THUMB_UP" }, { gesture: "ILOVEYOU" }] });
    handler.onEvent(love);
    expect(rain).toHaveBeenCalledTimes(1);
    expect(useKioskSessionStore.getState().lastUiGestureSummary).toBe("THUMB_UP,ILOVEYOU");
    vi.advanceTimersByTime(2000);
    handler.onEvent(event("gesture.detected", { gestures: [{ gesture: "ILOVEYOU" }] }));
    expect(rain).toHaveBeenCalledTimes(1);
    expect(useKioskSessionStore.getState().lastUiGestureSummary).toBe("ILOVEYOU");
    vi.advanceTimersByTime(1000);
    handler.onEvent(love);
    expect(rain).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["user.updated", ["profiles", "users"]],
    ["user.created", ["profiles", "users"]],
    ["user.deleted", ["profiles", "users"]],
    ["task.completed", []],
    ["person.identified", []],
  ])("%s refreshes the people at once: %j", (name, expected) => {
    const { handler, invalidated } = setup();
    handler.onEvent(event(name, { userId: "u1" }));
    expect(invalidated).toEqual(expected);
  });

  it("a recognized person is marked for 8 s, a second event extends it, a malformed one is ignored", () => {
    const { handler } = setup();
    const start = Date.now();
    handler.onEvent(event("person.identified", { userId: "u1" }));
    expect(useKioskSessionStore.getState()).toMatchObject({
      recognizedProfileId: "u1",
      recognizedProfileExpiresAt: start + 8000,
      lastUiEventName: "person.identified",
      lastUiGestureSummary: null,
    });
    vi.advanceTimersByTime(3000);
    handler.onEvent(event("person.identified", { userId: "u1" }));
    expect(useKioskSessionStore.getState().recognizedProfileExpiresAt).toBe(start + 11000);
    handler.onEvent(event("person.identified", { userId: 42 }));
    expect(useKioskSessionStore.getState().recognizedProfileId).toBe("u1");
    expect(useKioskSessionStore.getState().recognizedProfileExpiresAt).toBe(start + 11000);
  });

  it("the first open refreshes nothing; an open after a close refreshes the six keys once", () => {
    const { handler, invalidated } = setup();
    handler.onStatus("connecting");
    handler.onStatus("open");
    expect(invalidated).toEqual([]);
    handler.onStatus("closed");
    handler.onStatus("connecting");
    handler.onStatus("open");
    handler.onStatus("open");
    expect(invalidated).toEqual(["tasks", "routines", "calendars", "calendar-events", "dashboard", "health"]);
    expect(useKioskSessionStore.getState().eventSocketStatus).toBe("open");
  });
});

describe("the page's one socket", () => {
  it("a quick unmount and mount keeps the one connection; a real unmount closes it", () => {
    const { sockets, platform } = fakePlatform();
    const first = { onEvent: vi.fn(), onStatus: vi.fn() };
    const second = { onEvent: vi.fn(), onStatus: vi.fn() };
    const release1 = acquirePageEventSocket("ws://core/ws", first, platform);
    release1();
    const release2 = acquirePageEventSocket("ws://core/ws", second, platform);
    vi.advanceTimersByTime(RELEASE_GRACE_MS * 4);
    expect(sockets).toHaveLength(1);
    expect(sockets[0]!.closed).toBe(false);
    sockets[0]!.onmessage?.({ data: JSON.stringify(event("task.created")) });
    expect(first.onEvent).not.toHaveBeenCalled();
    expect(second.onEvent).toHaveBeenCalledTimes(1);
    release2();
    vi.advanceTimersByTime(RELEASE_GRACE_MS);
    expect(sockets[0]!.closed).toBe(true);
    vi.advanceTimersByTime(60_000);
    expect(sockets).toHaveLength(1);
  });
});

describe("heart rain bursts", () => {
  it("have 22 hearts within their ranges and the five colours in turn", () => {
    const values = [0, 0.999999];
    let i = 0;
    for (const value of values) {
      const burst = createHeartRainBurst(
        () => value,
        () => `b${i++}`,
      );
      expect(burst.hearts).toHaveLength(22);
      for (const [n, heart] of burst.hearts.entries()) {
        expect(heart.id).toBe(`${burst.id}-${n}`);
        expect(heart.color).toBe(HEART_COLORS[n % 5]);
        expect(heart.left).toBeGreaterThanOrEqual(2);
        expect(heart.left).toBeLessThan(98);
        expect(heart.size).toBeGreaterThanOrEqual(50);
        expect(heart.size).toBeLessThan(200);
        expect(heart.duration).toBeGreaterThanOrEqual(2500);
        expect(heart.duration).toBeLessThan(3500);
        expect(Math.abs(heart.drift)).toBeLessThanOrEqual(80);
        expect(Math.abs(heart.rotation)).toBeLessThanOrEqual(28);
      }
    }
  });
});
