import { describe, expect, it } from "vitest";

import {
  CalendarInput,
  isPlainText,
  NAME_CHARACTERS_MESSAGE,
  plainName,
  plainTitle,
  TaskCreateInput,
  TITLE_CHARACTERS_MESSAGE,
  UserCreateInput,
} from "../src";

describe("names and titles the family types", () => {
  it.each([
    ["a soft hyphen", "Ann\u00ada"],
    ["an Arabic letter mark", "Ann\u061ca"],
    ["a zero-width space", "Ann\u200ba"],
    ["a word joiner", "Ann\u2060a"],
    ["a byte order mark", "Ann\ufeffa"],
    ["a Hangul filler", "Anna\u3164"],
    ["a right-to-left override", "Anna\u202e"],
    ["a control character", "Anna\u0007"],
  ])("refuse %s", (_what, text) => {
    expect(isPlainText(text)).toBe(false);
    expect(plainName(1, 80).safeParse(text).error?.issues[0]?.message).toBe(NAME_CHARACTERS_MESSAGE);
    expect(plainTitle(1, 80).safeParse(text).error?.issues[0]?.message).toBe(TITLE_CHARACTERS_MESSAGE);
  });

  it.each([
    ["letters of any script", "Zoë ليلى 明"],
    ["an emoji family joined by zero-width joiners", "👨\u200d👩\u200d👧"],
  ])("keep %s", (_what, text) => {
    expect(isPlainText(text)).toBe(true);
  });

  it("apply to persons, calendars and tasks", () => {
    const hidden = "Ann\u200ba";
    expect(UserCreateInput.safeParse({ displayName: hidden, role: "CHILD" }).success).toBe(false);
    expect(CalendarInput.safeParse({ name: hidden }).success).toBe(false);
    expect(TaskCreateInput.safeParse({ title: hidden, assigneeId: "user-mia" }).success).toBe(false);
  });
});
