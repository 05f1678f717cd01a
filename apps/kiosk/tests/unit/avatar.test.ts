import { AVATAR_PRESET_KEYS, AvatarValue } from "@pellora/contracts";
import { describe, expect, it } from "vitest";

import {
  AVATAR_ALPHABET,
  AVATAR_CODEC_LISTS,
  AVATAR_EDITOR_OPTIONS,
  AVATAR_KEY_DEFAULTS,
  AVATAR_KEY_ORDER,
  AVATAR_PRESETS,
  type AvatarKey,
  avatarValueFromOptions,
  colorFamily,
  decodeAvatar,
  DEFAULT_AVATAR,
  encodeAvatar,
  isAvatarValue,
  normalizeAvatarOptions,
  randomAvatarOptions,
  resolveAvatar,
} from "../../src/features/avatar";

/** A repeatable random source. */
function seeded(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

describe("codec lists", () => {
  it.each<[AvatarKey, number, string, string]>([
    ["backdropType", 3, "Circle", "NoBackdrop"],
    ["backdropColor", 15, "Black", "White"],
    ["topType", 36, "NoHair", "ShortHairTheCaesarSidePart"],
    ["accessoriesType", 7, "Blank", "Wayfarers"],
    ["hatColor", 15, "Black", "White"],
    ["hairColor", 11, "Auburn", "SilverGray"],
    ["facialHairType", 6, "Blank", "MoustacheMagnum"],
    ["facialHairColor", 9, "Auburn", "SilverGray"],
    ["clotheType", 9, "BlazerShirt", "ShirtVNeck"],
    ["clotheColor", 15, "Black", "White"],
    ["graphicType", 10, "Bat", "SkullOutline"],
    ["eyeType", 12, "Close", "WinkWacky"],
    ["eyebrowType", 13, "Angry", "UpDownNatural"],
    ["mouthType", 15, "Concerned", "Whistling"],
    ["skinColor", 7, "Tanned", "Black"],
  ])("%s has %d entries from %s to %s", (key, length, first, last) => {
    const list = AVATAR_CODEC_LISTS[key];
    expect(list).toHaveLength(length);
    expect(list[0]).toBe(first);
    expect(list.at(-1)).toBe(last);
    expect(new Set(list).size).toBe(length);
  });

  it("keeps the positions stored values rely on", () => {
    const top = AVATAR_CODEC_LISTS.topType;
    expect([top[14], top[16], top[17], top[19]]).toEqual([
      "LongHairDreads",
      "LongHairFro",
      "LongHairFroBand",
      "LongHairNotTooLong",
    ]);
    expect(AVATAR_CODEC_LISTS.hairColor.slice(5, 8)).toEqual(["BrownDark", "PastelPink", "Blue"]);
    expect([AVATAR_CODEC_LISTS.graphicType[6], AVATAR_CODEC_LISTS.graphicType[8]]).toEqual(["Resist", "Skull"]);
    expect(AVATAR_CODEC_LISTS.accessoriesType[2]).toBe("Prescription01");
  });
});

describe("encodeAvatar and decodeAvatar", () => {
  const everyOption = AVATAR_KEY_ORDER.flatMap((key) =>
    AVATAR_CODEC_LISTS[key].map((option, index) => [key, option, index] as const),
  );

  it.each(everyOption)("%s %s is digit %d and reads back", (key, option, index) => {
    const code = encodeAvatar({ [key]: option });
    const position = AVATAR_KEY_ORDER.indexOf(key);
    expect(code).toHaveLength(15);
    expect(code[position]).toBe(AVATAR_ALPHABET[index]);
    expect(decodeAvatar(code)[key]).toBe(option);
    // Every other key holds its default.
    expect(decodeAvatar(code)).toEqual({ ...AVATAR_KEY_DEFAULTS, [key]: option });
  });

  it("round-trips random complete options", () => {
    const random = seeded(11);
    for (let i = 0; i < 200; i += 1) {
      const options = Object.fromEntries(
        AVATAR_KEY_ORDER.map((key) => {
          const list = AVATAR_CODEC_LISTS[key];
          return [key, list[Math.floor(random() * list.length)]!];
        }),
      );
      expect(decodeAvatar(encodeAvatar(options))).toEqual(options);
    }
  });

  it("stores the default avatar as 07v0050547052a3 and reads it back", () => {
    expect(encodeAvatar(DEFAULT_AVATAR)).toBe("07v0050547052a3");
    expect(normalizeAvatarOptions(decodeAvatar("07v0050547052a3"))).toEqual(DEFAULT_AVATAR);
  });

  it("stores missing, empty and unknown options as their key's default", () => {
    const defaults = encodeAvatar(AVATAR_KEY_DEFAULTS);
    expect(encodeAvatar({})).toBe(defaults);
    expect(encodeAvatar({ topType: "", hairColor: "Green", mouthType: "smile" })).toBe(defaults);
    // The random generator may give a facial-hair colour the list lacks.
    expect(decodeAvatar(encodeAvatar({ facialHairColor: "PastelPink" })).facialHairColor).toBe("BrownDark");
  });

  it("reads a missing digit, a digit beyond the list or a foreign character as that key's default only", () => {
    expect(decodeAvatar("07v")).toEqual({
      ...AVATAR_KEY_DEFAULTS,
      backdropType: "Circle",
      backdropColor: "PastelBlue",
      topType: "ShortHairShortRound",
    });
    expect(decodeAvatar("3")).toEqual({ ...AVATAR_KEY_DEFAULTS });
    expect(decodeAvatar("0!v")).toEqual({
      ...AVATAR_KEY_DEFAULTS,
      backdropType: "Circle",
      topType: "ShortHairShortRound",
    });
    expect(decodeAvatar("  07v0050547052a3  ")).toEqual(decodeAvatar("07v0050547052a3"));
  });
});

describe("resolveAvatar", () => {
  it("shows a Diamond backdrop as a Circle, and storing it again writes a Circle", () => {
    const shown = resolveAvatar("17v0050547052a3");
    expect(shown.backdropType).toBe("Circle");
    expect(avatarValueFromOptions(shown)).toBe("07v0050547052a3");
    expect(avatarValueFromOptions({ backdropType: "Diamond" })[0]).toBe("0");
  });

  it("reads fifteen z as the last top style and every other key's default", () => {
    expect(resolveAvatar("zzzzzzzzzzzzzzz")).toEqual({
      ...AVATAR_KEY_DEFAULTS,
      backdropType: "Circle",
      topType: "ShortHairTheCaesarSidePart",
    });
  });

  it.each(AVATAR_PRESET_KEYS)("preset %s draws its options over the key defaults", (key) => {
    const shown = resolveAvatar(key);
    expect(shown).toEqual({ ...AVATAR_KEY_DEFAULTS, backdropType: "Circle", ...AVATAR_PRESETS[key] });
  });

  it("gives the smile preset the default glasses and light beard", () => {
    const smile = resolveAvatar("smile");
    expect(smile.accessoriesType).toBe("Prescription02");
    expect(smile.facialHairType).toBe("BeardLight");
    expect(smile).not.toEqual(DEFAULT_AVATAR);
  });

  it.each([
    ["none", undefined],
    ["null", null],
    ["empty text", ""],
    ["14 digits", "07v0050547052a"],
    ["16 digits", "07v0050547052a30"],
    ["a space inside", "07v005054 052a3"],
    ["a foreign character", "07v0050547052a!"],
    ["an umlaut", "07v0050547052aä"],
    ["a preset in capitals", "Smile"],
    ["an unknown word", "unicorn"],
    ["an inherited name", "toString"],
    ["a number", 42],
    ["an object", { topType: "Hat" }],
  ])("draws the default avatar for %s", (_name, value) => {
    expect(resolveAvatar(value)).toEqual(DEFAULT_AVATAR);
  });

  it("agrees with the record schema on what an avatar is", () => {
    const values = [
      "smile",
      "game",
      "07v0050547052a3",
      "ZZZZZZZZZZZZZZZ",
      "Smile",
      "07v0050547052a",
      " smile",
      "07v0050547052a3 ",
      "toString",
      "",
    ];
    for (const value of values) {
      expect(isAvatarValue(value), value).toBe(AvatarValue.safeParse(value).success);
    }
  });
});

describe("randomAvatarOptions", () => {
  const editorLists = AVATAR_EDITOR_OPTIONS;

  it("with the editor's lists, picks only their entries, never pink hair and never a Diamond", () => {
    const random = seeded(3);
    const wrong: string[] = [];
    for (let i = 0; i < 1000; i += 1) {
      const options = randomAvatarOptions(editorLists, random);
      for (const [key, list] of Object.entries(editorLists) as [AvatarKey, readonly string[]][]) {
        if (!list.includes(options[key]!)) wrong.push(`${key}=${options[key]}`);
      }
      if (options.hairColor!.toLowerCase().includes("pink")) wrong.push(`hair ${options.hairColor}`);
      if (options.backdropType === "Diamond") wrong.push("Diamond");
      if (!/^[0-9a-zA-Z]{15}$/.test(avatarValueFromOptions(options))) wrong.push("code");
    }
    expect(wrong).toEqual([]);
  });

  it("picks a backdrop colour of another family than clothes, hat and hair where one is left", () => {
    const random = seeded(5);
    for (let i = 0; i < 1000; i += 1) {
      const o = randomAvatarOptions({}, random);
      const backdrop = colorFamily(o.backdropColor!);
      expect(backdrop).not.toBe(colorFamily(o.clotheColor!));
      if (o.topType === "Hat" || o.topType!.startsWith("WinterHat"))
        expect(backdrop).not.toBe(colorFamily(o.hatColor!));
      if (!["Hijab", "NoHair", "Eyepatch"].includes(o.topType!) && !o.topType!.startsWith("WinterHat")) {
        expect(backdrop).not.toBe(colorFamily(o.hairColor!));
      }
    }
  });

  it("gives facial hair mostly to short tops and seldom to a hijab", () => {
    const random = seeded(9);
    const bearded = (top: string) => {
      let n = 0;
      for (let i = 0; i < 4000; i += 1) {
        if (randomAvatarOptions({ topType: [top], hairColor: ["Black"] }, random).facialHairType !== "Blank") n += 1;
      }
      return n / 4000;
    };
    expect(bearded("ShortHairShortFlat")).toBeGreaterThan(0.33);
    expect(bearded("LongHairBob")).toBeLessThan(0.2);
    expect(bearded("Hijab")).toBeLessThan(0.02);
  });

  it("sets both facial-hair keys to Blank when there is none, and a colour when there is", () => {
    const none = randomAvatarOptions({ facialHairType: ["Blank"] }, seeded(1));
    expect([none.facialHairType, none.facialHairColor]).toEqual(["Blank", "Blank"]);
    const always = randomAvatarOptions({ topType: ["ShortHairSides"], facialHairType: ["BeardMedium"] }, () => 0);
    expect(always.facialHairType).toBe("BeardMedium");
    expect(AVATAR_CODEC_LISTS.hairColor).toContain(always.facialHairColor);
  });

  it("dresses a winter hat warmly when the dice say so", () => {
    const o = randomAvatarOptions({ topType: ["WinterHat2"], clotheType: ["ShirtVNeck", "Overall"] }, () => 0.5);
    expect(o.clotheType).toBe("Overall");
  });

  it("stops after the backdrop when no top may be picked", () => {
    expect(randomAvatarOptions({ topType: [] }, seeded(2))).toEqual({ backdropType: expect.any(String) });
    expect(randomAvatarOptions({ backdropType: [], topType: [] }, seeded(2))).toEqual({});
  });

  it("leaves a key unset whose list is empty", () => {
    const o = randomAvatarOptions({ clotheColor: [], backdropColor: [], eyeType: [] }, seeded(4));
    expect(o).not.toHaveProperty("clotheColor");
    expect(o).not.toHaveProperty("backdropColor");
    expect(o).not.toHaveProperty("eyeType");
    expect(normalizeAvatarOptions(o).eyeType).toBe("Side");
  });
});

describe("colorFamily", () => {
  it.each([
    ["Red", "red"],
    ["Auburn", "red"],
    ["PastelRed", "red"],
    ["Blue03", "blue"],
    ["PastelBlue", "blue"],
    ["PastelGreen", "green"],
    ["BlondeGolden", "yellow"],
    ["Platinum", "yellow"],
    ["PastelYellow", "yellow"],
    ["PastelPink", "pink"],
    ["Pink", "pink"],
    ["Heather", "gray"],
    ["SilverGray", "gray"],
    ["Gray01", "gray"],
    ["Black", "black"],
    ["White", "white"],
    ["PastelOrange", "orange"],
    ["BrownDark", "brown"],
    ["Teal", "teal"],
  ])("%s is %s", (name, family) => {
    expect(colorFamily(name)).toBe(family);
  });
});
