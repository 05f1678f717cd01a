import { AVATAR_CODEC_LISTS, type AvatarKey, type AvatarOptions, HAIR_COLORS } from "./avatarModel";

/** Replacement lists for any keys; a given list replaces the full one even when it is empty. */
export type AvatarOptionLists = Partial<Record<AvatarKey, readonly string[]>>;

/** The colour family of an option name ("PastelBlue" and "Blue03" are both "blue"). */
export function colorFamily(name: string): string {
  const n = name.toLowerCase();
  const has = (...parts: string[]) => parts.some((p) => n.includes(p));
  if (has("red", "auburn")) return "red";
  if (has("blue")) return "blue";
  if (has("green")) return "green";
  if (has("yellow", "blonde", "platinum")) return "yellow";
  if (has("pink")) return "pink";
  if (has("gray", "grey", "heather", "silver")) return "gray";
  if (has("black")) return "black";
  if (has("white")) return "white";
  if (has("orange")) return "orange";
  if (has("brown")) return "brown";
  return n;
}

const WINTER_CLOTHES = ["Hoodie", "CollarSweater", "BlazerSweater", "Overall"];
const HAT_CLOTHES = ["Hoodie", "GraphicShirt", "ShirtCrewNeck", "ShirtVNeck", "ShirtScoopNeck", "Overall"];

/**
 * A random avatar that looks put together: a pink hair colour mostly on long hair, beards mostly
 * on short hair, warm clothes under a winter hat, and a backdrop whose colour family differs from
 * the clothes, hat and hair. `random` returns numbers in [0, 1).
 */
export function randomAvatarOptions(lists: AvatarOptionLists = {}, random: () => number = Math.random): AvatarOptions {
  const listOf = (key: AvatarKey): readonly string[] =>
    lists[key] ?? (key === "facialHairColor" ? HAIR_COLORS : AVATAR_CODEC_LISTS[key]);
  const pick = (list: readonly string[]): string =>
    list[Math.min(list.length - 1, Math.floor(random() * list.length))]!;
  const chance = (p: number) => random() < p;
  const options: AvatarOptions = {};

  const backdrops = listOf("backdropType");
  if (backdrops.length > 0) options.backdropType = pick(backdrops);
  const tops = listOf("topType");
  if (tops.length === 0) return options;

  const top = pick(tops);
  options.topType = top;
  const isWinterHat = top.startsWith("WinterHat");
  const isHat = top === "Hat" || isWinterHat;
  const isHijab = top === "Hijab";
  const isShort = top.startsWith("ShortHair") || top === "NoHair" || top === "Eyepatch";
  const isLong = top.startsWith("LongHair");

  let hairColor = "BrownDark";
  const hairColors = listOf("hairColor");
  if (hairColors.length > 0) {
    const pinks = hairColors.filter((c) => c.toLowerCase().includes("pink"));
    const others = hairColors.filter((c) => !c.toLowerCase().includes("pink"));
    if (pinks.length > 0 && chance(isLong ? 0.15 : 0.02)) hairColor = pick(pinks);
    else hairColor = pick(others.length > 0 ? others : hairColors);
  }
  options.hairColor = hairColor;

  let hatColor = "Black";
  const hatColors = listOf("hatColor");
  if (isHat && hatColors.length > 0) {
    hatColor = pick(hatColors);
    options.hatColor = hatColor;
  }

  let hasFacialHair = false;
  const facialHairTypes = listOf("facialHairType");
  if (facialHairTypes.length > 0) {
    let p = 0.25;
    if (isHijab) p = 0.005;
    else if (isShort) p = 0.4;
    else if (isLong) p = 0.15;
    if (hairColor.toLowerCase().includes("pink")) p = 0.03;
    const beards = facialHairTypes.filter((t) => t !== "Blank");
    if (chance(p) && beards.length > 0) {
      hasFacialHair = true;
      options.facialHairType = pick(beards);
      const beardColors = listOf("facialHairColor");
      if (beardColors.includes(hairColor) && chance(0.85)) options.facialHairColor = hairColor;
      else options.facialHairColor = beardColors.length > 0 ? pick(beardColors) : hairColor;
    } else {
      options.facialHairType = "Blank";
      options.facialHairColor = "Blank";
    }
  }

  const clothes = listOf("clotheType");
  if (clothes.length > 0) {
    let choices = clothes;
    if (isHat && chance(0.85)) {
      const fitting = isWinterHat ? WINTER_CLOTHES : HAT_CLOTHES;
      const restricted = clothes.filter((c) => fitting.includes(c));
      if (restricted.length > 0) choices = restricted;
    }
    options.clotheType = pick(choices);
  }

  const clotheColors = listOf("clotheColor");
  if (clotheColors.length > 0) {
    options.clotheColor = isHat && clotheColors.includes(hatColor) && chance(0.35) ? hatColor : pick(clotheColors);
  }

  for (const key of ["accessoriesType", "graphicType", "eyeType", "eyebrowType", "mouthType", "skinColor"] as const) {
    const list = listOf(key);
    if (list.length > 0) options[key] = pick(list);
  }

  const backdropColors = listOf("backdropColor");
  if (backdropColors.length > 0) {
    const taken = new Set<string>();
    const take = (name: string | undefined) => {
      if (name && name !== "Blank") taken.add(colorFamily(name));
    };
    take(options.clotheColor);
    if (isHat) take(hatColor);
    if (!isHijab && !isWinterHat && top !== "NoHair" && top !== "Eyepatch") take(hairColor);
    if (hasFacialHair) take(options.facialHairColor);
    const free = backdropColors.filter((c) => !taken.has(colorFamily(c)));
    options.backdropColor = pick(free.length > 0 ? free : backdropColors);
  }

  return options;
}
