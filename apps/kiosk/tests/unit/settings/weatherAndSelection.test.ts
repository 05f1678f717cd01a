import type { WeatherLocation } from "@pellora/contracts";
import { describe, expect, it } from "vitest";

import { field, numberFromText, settingsDefaults } from "../../../src/features/widgets/settings/formControls";
import { toggled, toggledLeague, toggledPerson } from "../../../src/features/widgets/settings/selection";
import { arsFromInput, sortWeatherLocations } from "../../../src/features/widgets/settings/weatherSettings";

const place = (id: string, label: string) => ({ id, label }) as WeatherLocation;

describe("weather settings", () => {
  it.each([
    ["1234", undefined],
    ["12345", "123450000000"],
    ["1234 5678", "123450000000"],
    ["09 162 000 0000", "091620000000"],
    ["091620000000", "091620000000"],
    ["1234567890123", undefined],
    ["Kreis München", undefined],
  ])("arsFromInput(%j) is %j", (text, expected) => {
    expect(arsFromInput(text)).toBe(expected);
  });

  it('puts "Zuhause" first, then the places in German order', () => {
    const list = [
      place("1", "Zürich"),
      place("2", "Aachen"),
      place("3", "Zuhause"),
      place("4", "Öhringen"),
      place("5", "Oma"),
    ];
    expect(sortWeatherLocations(list).map((l) => l.label)).toEqual(["Zuhause", "Aachen", "Öhringen", "Oma", "Zürich"]);
    expect(list[0]!.label).toBe("Zürich");
  });
});

describe("selections", () => {
  const users = ["a", "b", "c"];
  it.each([
    ["all on, one turned off: the two others", [], "b", false, ["a", "c"]],
    ["two listed, the third turned on: all again", ["a", "c"], "b", true, []],
    ["one listed, turned off: nobody", ["a"], "a", false, []],
  ] as const)("people: %s", (_label, listed, id, on, expected) => {
    // Nobody left reads as everybody, like an empty list.
    expect(toggledPerson(listed, users, id, on)).toEqual(expected);
  });

  it("keeps the order of adding, and never drops the last league", () => {
    expect(toggled(["TODAY"], "YESTERDAY", true)).toEqual(["TODAY", "YESTERDAY"]);
    expect(toggledLeague([78, 2], 78, false)).toEqual([2]);
    expect(toggledLeague([2], 2, false)).toEqual([2]);
  });
});

describe("reading a draft", () => {
  it("takes a field from the draft, else from the type's record", () => {
    expect(field("weather.today-hourly", {}, "fields")).toEqual([
      "temperature",
      "rain",
      "snowfall",
      "uvIndex",
      "visibility",
      "wind",
    ]);
    expect(field("notes.board", { accent: "MINT" }, "accent")).toBe("MINT");
    expect(settingsDefaults("canteen.pca")).toEqual({
      integrationIds: [],
      showReservations: true,
      showBookings: true,
      bookingDays: 14,
      adjustHeight: true,
    });
  });

  it.each([
    ["", 0],
    [" 7 ", 7],
    ["1e1", 10],
    ["abc", NaN],
  ])("number text %j is %s", (text, expected) => {
    expect(numberFromText(text)).toBe(expected);
  });
});
