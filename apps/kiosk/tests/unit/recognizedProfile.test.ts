import { describe, expect, it } from "vitest";

import { useKioskSessionStore } from "../../src/features/auth";
import { markRecognized, RECOGNIZED_HIGHLIGHT_MS } from "../../src/features/recognition";
import { activeRecognition } from "../../src/features/recognition/recognizedProfile";

describe("the recognized profile", () => {
  it.each([
    ["u1", 2000, 1999, "u1"],
    ["u1", 2000, 2000, null],
    ["u1", null, 0, null],
    [null, 2000, 0, null],
  ] as const)("%s until %s, read at %s: %s", (id, expiresAt, now, shown) => {
    expect(activeRecognition(id, expiresAt, now)).toBe(shown);
  });

  it("is marked for eight seconds from the given time, replacing an earlier one", () => {
    markRecognized("u1", 1000);
    markRecognized("u2", 5000);
    expect(useKioskSessionStore.getState()).toMatchObject({
      recognizedProfileId: "u2",
      recognizedProfileExpiresAt: 5000 + RECOGNIZED_HIGHLIGHT_MS,
    });
  });
});
