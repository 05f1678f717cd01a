// The artwork's layers by option name, each a chunk of its own: a page loads the hair, clothes,
// eyes, eyebrows, mouth and glasses of the avatars it shows, not the whole artwork. A part loaded
// once draws at once from then on.
// The package is pinned to one version: these imports name its files.
import { type ComponentType, lazy, type ReactNode } from "react";

import { AVATAR_CODEC_LISTS, AVATAR_KEY_DEFAULTS, AVATAR_KEY_ORDER, type CompleteAvatarOptions } from "./avatarModel";

type Part = ComponentType<{ children: ReactNode }>;
type Loaders = Readonly<Record<string, () => Promise<{ default: Part }>>>;

/** Hair, hats and head wear; each draws the facial hair and holds the glasses it is given. */
const TOPS: Loaders = {
  NoHair: () => import("@gamepark/avataaars/dist/avatar/top/NoHair"),
  Eyepatch: () => import("@gamepark/avataaars/dist/avatar/top/Eyepatch"),
  Hat: () => import("@gamepark/avataaars/dist/avatar/top/Hat"),
  Hijab: () => import("@gamepark/avataaars/dist/avatar/top/Hijab"),
  Turban: () => import("@gamepark/avataaars/dist/avatar/top/Turban"),
  WinterHat1: () => import("@gamepark/avataaars/dist/avatar/top/WinterHat1"),
  WinterHat2: () => import("@gamepark/avataaars/dist/avatar/top/WinterHat2"),
  WinterHat3: () => import("@gamepark/avataaars/dist/avatar/top/WinterHat3"),
  WinterHat4: () => import("@gamepark/avataaars/dist/avatar/top/WinterHat4"),
  LongHairBigHair: () => import("@gamepark/avataaars/dist/avatar/top/LongHairBigHair"),
  LongHairBob: () => import("@gamepark/avataaars/dist/avatar/top/LongHairBob"),
  LongHairBun: () => import("@gamepark/avataaars/dist/avatar/top/LongHairBun"),
  LongHairCurly: () => import("@gamepark/avataaars/dist/avatar/top/LongHairCurly"),
  LongHairCurvy: () => import("@gamepark/avataaars/dist/avatar/top/LongHairCurvy"),
  LongHairDreads: () => import("@gamepark/avataaars/dist/avatar/top/LongHairDreads"),
  LongHairFrida: () => import("@gamepark/avataaars/dist/avatar/top/LongHairFrida"),
  LongHairFro: () => import("@gamepark/avataaars/dist/avatar/top/LongHairFro"),
  LongHairFroBand: () => import("@gamepark/avataaars/dist/avatar/top/LongHairFroBand"),
  LongHairMiaWallace: () => import("@gamepark/avataaars/dist/avatar/top/LongHairMiaWallace"),
  LongHairNotTooLong: () => import("@gamepark/avataaars/dist/avatar/top/LongHairNotTooLong"),
  LongHairShavedSides: () => import("@gamepark/avataaars/dist/avatar/top/LongHairShavedSides"),
  LongHairStraight: () => import("@gamepark/avataaars/dist/avatar/top/LongHairStraight"),
  LongHairStraight2: () => import("@gamepark/avataaars/dist/avatar/top/LongHairStraight2"),
  LongHairStraightStrand: () => import("@gamepark/avataaars/dist/avatar/top/LongHairStraightStrand"),
  ShortHairDreads01: () => import("@gamepark/avataaars/dist/avatar/top/ShortHairDreads01"),
  ShortHairDreads02: () => import("@gamepark/avataaars/dist/avatar/top/ShortHairDreads02"),
  ShortHairFrizzle: () => import("@gamepark/avataaars/dist/avatar/top/ShortHairFrizzle"),
  ShortHairShaggy: () => import("@gamepark/avataaars/dist/avatar/top/ShortHairShaggy"),
  ShortHairShaggyMullet: () => import("@gamepark/avataaars/dist/avatar/top/ShortHairShaggyMullet"),
  ShortHairShortCurly: () => import("@gamepark/avataaars/dist/avatar/top/ShortHairShortCurly"),
  ShortHairShortFlat: () => import("@gamepark/avataaars/dist/avatar/top/ShortHairShortFlat"),
  ShortHairShortRound: () => import("@gamepark/avataaars/dist/avatar/top/ShortHairShortRound"),
  ShortHairShortWaved: () => import("@gamepark/avataaars/dist/avatar/top/ShortHairShortWaved"),
  ShortHairSides: () => import("@gamepark/avataaars/dist/avatar/top/ShortHairSides"),
  ShortHairTheCaesar: () => import("@gamepark/avataaars/dist/avatar/top/ShortHairTheCaesar"),
  ShortHairTheCaesarSidePart: () => import("@gamepark/avataaars/dist/avatar/top/ShortHairTheCaesarSidePart"),
};

/** Glasses ("Blank" draws none). */
const ACCESSORIES: Loaders = {
  Kurt: () => import("@gamepark/avataaars/dist/avatar/top/accessories/Kurt"),
  Prescription01: () => import("@gamepark/avataaars/dist/avatar/top/accessories/Prescription01"),
  Prescription02: () => import("@gamepark/avataaars/dist/avatar/top/accessories/Prescription02"),
  Round: () => import("@gamepark/avataaars/dist/avatar/top/accessories/Round"),
  Sunglasses: () => import("@gamepark/avataaars/dist/avatar/top/accessories/Sunglasses"),
  Wayfarers: () => import("@gamepark/avataaars/dist/avatar/top/accessories/Wayfarers"),
};

/** Clothes; the graphic shirt draws its graphic. */
const CLOTHES: Loaders = {
  BlazerShirt: () => import("@gamepark/avataaars/dist/avatar/clothes/BlazerShirt"),
  BlazerSweater: () => import("@gamepark/avataaars/dist/avatar/clothes/BlazerSweater"),
  CollarSweater: () => import("@gamepark/avataaars/dist/avatar/clothes/CollarSweater"),
  GraphicShirt: () => import("@gamepark/avataaars/dist/avatar/clothes/GraphicShirt"),
  Hoodie: () => import("@gamepark/avataaars/dist/avatar/clothes/Hoodie"),
  Overall: () => import("@gamepark/avataaars/dist/avatar/clothes/Overall"),
  ShirtCrewNeck: () => import("@gamepark/avataaars/dist/avatar/clothes/ShirtCrewNeck"),
  ShirtScoopNeck: () => import("@gamepark/avataaars/dist/avatar/clothes/ShirtScoopNeck"),
  ShirtVNeck: () => import("@gamepark/avataaars/dist/avatar/clothes/ShirtVNeck"),
};

/** Eyes. */
const EYES: Loaders = {
  Close: () => import("@gamepark/avataaars/dist/avatar/face/eyes/Close"),
  Cry: () => import("@gamepark/avataaars/dist/avatar/face/eyes/Cry"),
  Default: () => import("@gamepark/avataaars/dist/avatar/face/eyes/Default"),
  Dizzy: () => import("@gamepark/avataaars/dist/avatar/face/eyes/Dizzy"),
  EyeRoll: () => import("@gamepark/avataaars/dist/avatar/face/eyes/EyeRoll"),
  Happy: () => import("@gamepark/avataaars/dist/avatar/face/eyes/Happy"),
  Hearts: () => import("@gamepark/avataaars/dist/avatar/face/eyes/Hearts"),
  Side: () => import("@gamepark/avataaars/dist/avatar/face/eyes/Side"),
  Squint: () => import("@gamepark/avataaars/dist/avatar/face/eyes/Squint"),
  Surprised: () => import("@gamepark/avataaars/dist/avatar/face/eyes/Surprised"),
  Wink: () => import("@gamepark/avataaars/dist/avatar/face/eyes/Wink"),
  WinkWacky: () => import("@gamepark/avataaars/dist/avatar/face/eyes/WinkWacky"),
};

/** Eyebrows. */
const EYEBROWS: Loaders = {
  Angry: () => import("@gamepark/avataaars/dist/avatar/face/eyebrow/Angry"),
  AngryNatural: () => import("@gamepark/avataaars/dist/avatar/face/eyebrow/AngryNatural"),
  Default: () => import("@gamepark/avataaars/dist/avatar/face/eyebrow/Default"),
  DefaultNatural: () => import("@gamepark/avataaars/dist/avatar/face/eyebrow/DefaultNatural"),
  FlatNatural: () => import("@gamepark/avataaars/dist/avatar/face/eyebrow/FlatNatural"),
  FrownNatural: () => import("@gamepark/avataaars/dist/avatar/face/eyebrow/FrownNatural"),
  RaisedExcited: () => import("@gamepark/avataaars/dist/avatar/face/eyebrow/RaisedExcited"),
  RaisedExcitedNatural: () => import("@gamepark/avataaars/dist/avatar/face/eyebrow/RaisedExcitedNatural"),
  SadConcerned: () => import("@gamepark/avataaars/dist/avatar/face/eyebrow/SadConcerned"),
  SadConcernedNatural: () => import("@gamepark/avataaars/dist/avatar/face/eyebrow/SadConcernedNatural"),
  UnibrowNatural: () => import("@gamepark/avataaars/dist/avatar/face/eyebrow/UnibrowNatural"),
  UpDown: () => import("@gamepark/avataaars/dist/avatar/face/eyebrow/UpDown"),
  UpDownNatural: () => import("@gamepark/avataaars/dist/avatar/face/eyebrow/UpDownNatural"),
};

/** The artwork's own mouths. */
const MOUTHS: Loaders = {
  Concerned: () => import("@gamepark/avataaars/dist/avatar/face/mouth/Concerned"),
  Default: () => import("@gamepark/avataaars/dist/avatar/face/mouth/Default"),
  Disbelief: () => import("@gamepark/avataaars/dist/avatar/face/mouth/Disbelief"),
  Eating: () => import("@gamepark/avataaars/dist/avatar/face/mouth/Eating"),
  Grimace: () => import("@gamepark/avataaars/dist/avatar/face/mouth/Grimace"),
  Sad: () => import("@gamepark/avataaars/dist/avatar/face/mouth/Sad"),
  ScreamOpen: () => import("@gamepark/avataaars/dist/avatar/face/mouth/ScreamOpen"),
  Serious: () => import("@gamepark/avataaars/dist/avatar/face/mouth/Serious"),
  Smile: () => import("@gamepark/avataaars/dist/avatar/face/mouth/Smile"),
  Tongue: () => import("@gamepark/avataaars/dist/avatar/face/mouth/Tongue"),
  Twinkle: () => import("@gamepark/avataaars/dist/avatar/face/mouth/Twinkle"),
  Vomit: () => import("@gamepark/avataaars/dist/avatar/face/mouth/Vomit"),
};

export type AvatarPartKind = "top" | "accessory" | "clothe" | "eye" | "eyebrow" | "mouth";

interface LazyPart {
  /** Asks for the part's code (once). */
  load: () => Promise<{ default: Part }>;
  /** The part, drawn once its code has arrived. */
  Part: Part;
}

function lazyParts(loaders: Loaders): Readonly<Record<string, LazyPart>> {
  const out: Record<string, LazyPart> = {};
  for (const [name, loader] of Object.entries(loaders)) {
    let loading: Promise<{ default: Part }> | null = null;
    const load = () => {
      if (!loading) {
        loading = loader();
        // A failure shows where the part is drawn (the avatar's box stays empty), not as a stray one.
        loading.catch(() => undefined);
      }
      return loading;
    };
    out[name] = { load, Part: lazy(load) };
  }
  return out;
}

const PARTS: Readonly<Record<AvatarPartKind, Readonly<Record<string, LazyPart>>>> = {
  top: lazyParts(TOPS),
  accessory: lazyParts(ACCESSORIES),
  clothe: lazyParts(CLOTHES),
  eye: lazyParts(EYES),
  eyebrow: lazyParts(EYEBROWS),
  mouth: lazyParts(MOUTHS),
};

const partOf = (kind: AvatarPartKind, name: string): LazyPart | undefined =>
  Object.hasOwn(PARTS[kind], name) ? PARTS[kind][name] : undefined;

/**
 * Asks for the code of all these layers at once: a drawing that waits for them one after the
 * other would otherwise fetch them one after the other.
 */
export function requestAvatarParts(layers: readonly (readonly [AvatarPartKind, string])[]): void {
  for (const [kind, name] of layers) void partOf(kind, name)?.load();
}

/**
 * One layer of the artwork by option name, waiting (Suspense) until its code has arrived; a name
 * the kind does not know draws nothing.
 */
export function AvatarPart({ kind, name, children }: { kind: AvatarPartKind; name: string; children?: ReactNode }) {
  const part = partOf(kind, name);
  if (!part) return null;
  return <part.Part>{children}</part.Part>;
}

/** Options with every name one the artwork knows; any other name takes its key's default. */
export function drawable(options: CompleteAvatarOptions): CompleteAvatarOptions {
  const out = { ...AVATAR_KEY_DEFAULTS };
  for (const key of AVATAR_KEY_ORDER) {
    const value = options[key];
    if (typeof value === "string" && AVATAR_CODEC_LISTS[key].includes(value)) out[key] = value;
  }
  if (out.backdropType === "Diamond") out.backdropType = "Circle";
  return out;
}

/** The named layers a drawing of these (drawable) options shows. */
export function avatarLayers(o: CompleteAvatarOptions): [AvatarPartKind, string][] {
  return [
    ["clothe", o.clotheType],
    ["mouth", o.mouthType],
    ["eye", o.eyeType],
    ["eyebrow", o.eyebrowType],
    ["top", o.topType],
    ["accessory", o.accessoriesType],
  ];
}
