// What the page does with each UI event and socket state: remember the last event, highlight a
// recognized person, start the heart rain on "ILOVEYOU", and refresh the data that changed.
import type { UiEvent } from "@pellora/contracts";
import type { QueryClient } from "@tanstack/react-query";

import { queryKeys } from "../../api/queryKeys";
import { useKioskSessionStore } from "../auth";
import { markRecognized } from "../recognition";
import type { EventSocketStatus } from "./eventSocket";
import { HEART_RAIN_SPACING_MS } from "./heartRain";
import { invalidateKeys, REOPEN_REFRESH_KEYS, scheduleLiveRefresh } from "./liveRefresh";

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** The gestures of a "gesture.detected" payload joined with ","; null without a non-empty list. */
export function gestureSummary(payload: unknown): string | null {
  if (!isObject(payload) || !Array.isArray(payload.gestures) || payload.gestures.length === 0) return null;
  return payload.gestures
    .map((g: unknown) => (isObject(g) && typeof g.gesture === "string" ? g.gesture : "UNKNOWN"))
    .join(",");
}

function hasLoveGesture(payload: unknown): boolean {
  if (!isObject(payload) || !Array.isArray(payload.gestures)) return false;
  return payload.gestures.some((g: unknown) => isObject(g) && g.gesture === "ILOVEYOU");
}

/** Changes of the family's people, which the live refresh's five keys do not cover. */
export const PEOPLE_EVENTS: ReadonlySet<string> = new Set(["user.created", "user.updated", "user.deleted"]);

export interface LiveEventDeps {
  queryClient: QueryClient;
  startHeartRain(): void;
  now?: () => number;
}

/** The handlers of one bridge; they keep its reopened flag and the time of the last heart rain. */
export function createLiveEventHandler({ queryClient, startHeartRain, now = Date.now }: LiveEventDeps) {
  let reopened = false;
  let lastHeartRainAt = 0;
  const store = () => useKioskSessionStore.getState();

  return {
    onEvent(event: UiEvent): void {
      const payload = event.payload;
      store().setLastUiEvent(
        event.name,
        event.occurredAt,
        event.name === "gesture.detected" ? gestureSummary(payload) : null,
      );
      if (event.name === "person.identified" && isObject(payload) && typeof payload.userId === "string") {
        markRecognized(payload.userId, now());
      }
      if (event.name === "gesture.detected" && hasLoveGesture(payload)) {
        const at = now();
        if (at - lastHeartRainAt >= HEART_RAIN_SPACING_MS) {
          lastHeartRainAt = at;
          startHeartRain();
        }
      }
      // A person's name, look or stars changed elsewhere: the tiles and lists of people follow.
      if (PEOPLE_EVENTS.has(event.name)) {
        void queryClient.invalidateQueries({ queryKey: queryKeys.profiles() });
        void queryClient.invalidateQueries({ queryKey: queryKeys.users() });
      }
      scheduleLiveRefresh(queryClient, event.name);
    },

    onStatus(status: EventSocketStatus): void {
      store().setEventSocketStatus(status);
      if (status === "closed") {
        reopened = true;
      } else if (status === "open" && reopened) {
        reopened = false;
        invalidateKeys(queryClient, REOPEN_REFRESH_KEYS);
      }
    },
  };
}
