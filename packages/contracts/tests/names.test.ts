import { describe, expect, it } from "vitest";

import {
  CalendarInput,
  isPlainText,
  NAME_CHARACTERS_MESSAGE,
  nameKey,
  plainName,
  plainTitle,
  ROUTINE_STEPS_MAX,
  RoutineTemplateInput,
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
    ["a line separator", "Ann\u2028a"],
    ["a paragraph separator", "Ann\u2029a"],
    ["a combining grapheme joiner", "Ann\u034fa"],
    ["a Mongolian variation selector", "Ann\u180ba"],
    ["the last Mongolian variation selector", "Ann\u180fa"],
    ["a Khmer inherent vowel", "Ann\u17b4a"],
    ["a deprecated format character", "Ann\u206aa"],
    ["an interlinear annotation anchor", "Ann\ufff9a"],
    ["a halfwidth Hangul filler", "Anna\uffa0"],
    ["a Hangul choseong filler", "\u115fAnna"],
    ["only blank braille cells", "\u2800\u2800"],
    ["a lone high surrogate", "Ann\ud83da"],
    ["a lone low surrogate", "Anna\ude00"],
    ["a tag character outside a flag", "Anna\u{e0041}"],
    ["a language tag", "\u{e0001}Anna"],
    ["a musical format character", "Ann\u{1d173}a"],
    ["a private-use character", "Anna\ue000"],
    ["a private-use character beyond the basic plane", "Anna\u{f0000}"],
    ["an unassigned code point", "Anna\u{e0080}"],
    ["a zero-width joiner at the end", "Anna\u200d"],
    ["a zero-width non-joiner alone", "\u200c"],
    ["a zero-width joiner before a blank", "Ann\u200d a"],
    ["a variation selector without a base", "\ufe0fAnna"],
    ["a variation selector after a blank", "Ann \ufe0f"],
    ["two variation selectors after one base", "\u2764\ufe0f\ufe0f"],
    ["tags of a flag without the black flag", "Anna\u{e0067}\u{e0062}\u{e0065}\u{e006e}\u{e0067}\u{e007f}"],
    ["tags after the black flag without the cancel tag", "\u{1f3f4}\u{e0067}\u{e0062}"],
  ])("refuse %s", (_what, text) => {
    expect(isPlainText(text)).toBe(false);
    expect(plainName(1, 80).safeParse(text).error?.issues[0]?.message).toBe(NAME_CHARACTERS_MESSAGE);
    expect(plainTitle(1, 80).safeParse(text).error?.issues[0]?.message).toBe(TITLE_CHARACTERS_MESSAGE);
  });

  it.each([
    ["letters of any script", "Zoë ليلى 明"],
    ["an emoji family joined by zero-width joiners", "👨\u200d👩\u200d👧"],
    ["a zero-width non-joiner inside a Persian word", "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645"],
    ["a Devanagari conjunct with a zero-width joiner", "\u0915\u094d\u200d\u0937"],
    ["an emoji in its emoji style", "Mia \u2764\ufe0f"],
    ["a rainbow flag: a variation selector before a joiner", "\u{1f3f3}\ufe0f\u200d\u{1f308}"],
    ["a keycap", "#\ufe0f\u20e3"],
    ["an ideographic variation selector after its base", "\u845b\u{e0100}"],
    ["a person with a skin tone at a computer", "\u{1f469}\u{1f3fd}\u200d\u{1f4bb}"],
    ["the flag of Scotland", "Finn \u{1f3f4}\u{e0067}\u{e0062}\u{e0073}\u{e0063}\u{e0074}\u{e007f}"],
    ["a letter beyond the basic plane", "\u{1d400}\u{20bb7}"],
    ["a braille letter", "\u2801"],
    ["a decomposed umlaut", "Zoe\u0308"],
  ])("keep %s", (_what, text) => {
    expect(isPlainText(text)).toBe(true);
    expect(plainName(1, 80).safeParse(text).success).toBe(true);
  });

  it.each([
    ["composed and decomposed", "Zoë", "Zoe\u0308", true],
    ["letter case and blanks", " ANNA ", "anna", true],
    ["sharp s in upper case", "STRAẞE", "straße", true],
    ["an accent and none", "Zoë", "Zoe", false],
    ["two different names", "Mia", "Mira", false],
  ])("compare names %s", (_what, a, b, same) => {
    expect(nameKey(a) === nameKey(b)).toBe(same);
  });

  it("apply to persons, calendars and tasks", () => {
    const hidden = "Ann\u200ba";
    expect(UserCreateInput.safeParse({ displayName: hidden, role: "CHILD" }).success).toBe(false);
    expect(CalendarInput.safeParse({ name: hidden }).success).toBe(false);
    expect(TaskCreateInput.safeParse({ title: hidden, assigneeId: "user-mia" }).success).toBe(false);
  });

  it.each([
    ["an invisible step title", [{ title: "\u2800" }], TITLE_CHARACTERS_MESSAGE],
    ["a step title with a zero-width space", [{ title: "Z\u200bähne" }], TITLE_CHARACTERS_MESSAGE],
    ["a step title of 161 characters", [{ title: "s".repeat(161) }], undefined],
    [
      "one step more than a routine takes",
      Array.from({ length: ROUTINE_STEPS_MAX + 1 }, () => ({ title: "s" })),
      undefined,
    ],
  ])("apply to the steps of a routine: refuse %s", (_what, steps, message) => {
    const result = RoutineTemplateInput.safeParse({ title: "Morgen", assigneeIds: ["user-mia"], steps });
    expect(result.success).toBe(false);
    if (message) expect(result.error?.issues[0]?.message).toBe(message);
  });

  it("apply to the steps of a routine: keep 160 characters and the most steps", () => {
    const steps = Array.from({ length: ROUTINE_STEPS_MAX }, () => ({ title: ` ${"s".repeat(160)} ` }));
    const result = RoutineTemplateInput.safeParse({ title: "Morgen", assigneeIds: ["user-mia"], steps });
    expect(result.data?.steps[0]?.title).toBe("s".repeat(160));
  });
});
