// The checks both the front end and the stand-in make of what a person types or a record holds:
// a PIN, a colour and a time-zone name, each decided by one rule.
import { describe, expect, it } from "vitest";

import { canBecomePin, Colour, isColour, isKnownTimeZone, isPin, Pin, UserPinInput } from "../src";

describe("the PIN rule", () => {
  it.each([
    ["four digits", "1234", true, true],
    ["eight digits", "12345678", true, true],
    ["three digits", "123", false, true],
    ["nothing yet", "", false, true],
    ["nine digits", "123456789", false, false],
    ["four characters, one a letter", "12a4", false, false],
    ["a blank inside", "12 34", false, false],
    ["a line break after the digits", "1234\n", false, false],
    ["Arabic-Indic digits", "١٢٣٤", false, false],
    ["full-width digits", "１２３４", false, false],
    ["a sign", "-1234", false, false],
  ])("%s (%j): a PIN %s, can still become one %s", (_, text, pin, partial) => {
    expect(isPin(text)).toBe(pin);
    expect(Pin.safeParse(text).success).toBe(pin);
    expect(canBecomePin(text)).toBe(partial);
  });

  it("a PIN the core refuses is refused with its German message", () => {
    const result = UserPinInput.safeParse({ pin: "123" });
    expect(result.success).toBe(false);
    expect(result.error?.issues[0]?.message).toBe("Die PIN muss aus 4 bis 8 Ziffern bestehen.");
    expect(UserPinInput.safeParse({ pin: null }).success).toBe(true);
  });
});

describe("the colour rule", () => {
  it.each([
    ["#2563eb", true],
    ["#ABCDEF", true],
    ["#abc", false],
    ["#2563eg", false],
    ["2563eb", false],
    ["#2563eb ", false],
    ["red", false],
    ["url(x)", false],
    [null, false],
    [42, false],
  ])("%j is a colour: %s", (value, colour) => {
    expect(isColour(value)).toBe(colour);
    if (typeof value === "string") expect(Colour.safeParse(value).success).toBe(colour);
  });
});

describe("the time-zone rule", () => {
  it.each([
    ["Europe/Berlin", true],
    ["UTC", true],
    ["America/New_York", true],
    ["Mars/Olympus", false],
    ["", false],
    ["Europe/Berlin ", false],
  ])("%j is a known zone: %s", (zone, known) => {
    expect(isKnownTimeZone(zone)).toBe(known);
    // A second look answers alike, whether or not the first was kept.
    expect(isKnownTimeZone(zone)).toBe(known);
  });
});
