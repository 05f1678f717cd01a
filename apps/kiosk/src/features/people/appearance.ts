// What the appearance editor offers: the avatar pickers with their German labels and swatch
// colours, the dashboard colour swatches, and the check every colour passes before it is drawn.
import { canBecomePin, isColour, type Theme } from "@pellora/contracts";

import { AVATAR_EDITOR_OPTIONS, type AvatarKey } from "../avatar";

/** How a person looks on the kiosk, as the owner of the editor holds it. */
export interface AppearanceValue {
  avatar: string | null;
  color: string | null;
  theme: Theme | null;
  backgroundColor: string | null;
}

export const DEFAULT_ACCENT_COLOR = "#2563eb";
export const DEFAULT_BACKGROUND_COLOR = "#f8fafc";
export const DEFAULT_THEME: Theme = "SYSTEM";

/** `value` when it is a colour, else `fallback`. */
export function colourOr(value: unknown, fallback: string): string {
  return isColour(value) ? value : fallback;
}

export type AvatarPickerKind = "text" | "colour";

export interface AvatarPicker {
  heading: string;
  key: AvatarKey;
  kind: AvatarPickerKind;
  values: readonly string[];
}

const picker = (heading: string, key: keyof typeof AVATAR_EDITOR_OPTIONS, kind: AvatarPickerKind): AvatarPicker => ({
  heading,
  key,
  kind,
  values: AVATAR_EDITOR_OPTIONS[key],
});

/** The ten pickers of the avatar item, in the order they are shown. */
export const AVATAR_PICKERS: readonly AvatarPicker[] = [
  picker("Haare und Kopfbedeckung", "topType", "text"),
  picker("Haarfarbe", "hairColor", "colour"),
  picker("Haut", "skinColor", "colour"),
  picker("Augen", "eyeType", "text"),
  picker("Mund", "mouthType", "text"),
  picker("Kleidung", "clotheType", "text"),
  picker("Kleidungsfarbe", "clotheColor", "colour"),
  picker("Accessoires", "accessoriesType", "text"),
  picker("Avatar-Hintergrund", "backdropType", "text"),
  picker("Avatar-Hintergrundfarbe", "backdropColor", "colour"),
];

export const avatarOptionLabels: Readonly<Record<string, string>> = {
  NoHair: "Keine Haare",
  Hat: "Kappe",
  Hijab: "Hijab",
  Turban: "Turban",
  WinterHat1: "Wintermütze",
  LongHairBob: "Bob",
  LongHairBun: "Dutt",
  LongHairCurly: "Locken",
  LongHairFro: "Fro",
  ShortHairDreads01: "Kurze Dreads",
  ShortHairShortFlat: "Kurz glatt",
  ShortHairShortRound: "Kurz rund",
  ShortHairShortWaved: "Kurz gewellt",
  Default: "Normal",
  Happy: "Fröhlich",
  Squint: "Zusammengekniffen",
  Wink: "Zwinkern",
  Surprised: "Überrascht",
  Side: "Zur Seite",
  Smile: "Lächeln",
  Twinkle: "Strahlen",
  Serious: "Ernst",
  Concerned: "Besorgt",
  Tongue: "Zunge",
  Hoodie: "Hoodie",
  Overall: "Latzhose",
  ShirtCrewNeck: "T-Shirt",
  ShirtVNeck: "V-Ausschnitt",
  GraphicShirt: "Motivshirt",
  BlazerSweater: "Blazer",
  Blank: "Keine",
  Round: "Rund",
  Prescription01: "Brille 1",
  Prescription02: "Brille 2",
  Sunglasses: "Sonnenbrille",
  Wayfarers: "Wayfarer",
  Circle: "Kreis",
  NoBackdrop: "Kein Hintergrund",
};

/** The German label of an option; one without a label is spelled out from its name. */
export function avatarOptionLabel(value: string): string {
  const known = Object.prototype.hasOwnProperty.call(avatarOptionLabels, value) ? avatarOptionLabels[value] : undefined;
  if (known !== undefined) return known;
  return value.replace(/([a-z])([A-Z])/g, "$1 $2").replaceAll("0", " ");
}

export const avatarSwatchColors: Readonly<Record<string, string>> = {
  Auburn: "#a55728",
  Black: "#2c1b18",
  Blonde: "#d6b370",
  BlondeGolden: "#d6b370",
  Brown: "#724133",
  BrownDark: "#4a312c",
  Red: "#c93305",
  SilverGray: "#e8e1e1",
  Pale: "#f5d7b9",
  Light: "#edb98a",
  Yellow: "#f8d25c",
  Tanned: "#fd9841",
  DarkBrown: "#614335",
  Blue01: "#25557c",
  Blue02: "#5199e4",
  Gray02: "#929598",
  PastelBlue: "#b1e2ff",
  PastelGreen: "#a7ffc4",
  PastelOrange: "#ffdeb5",
  PastelRed: "#ffafb9",
  PastelYellow: "#ffffb1",
  Pink: "#ff488e",
};

/** The swatch colour of an option; any other value is drawn in a light grey. */
export function avatarSwatchColor(value: string): string {
  return Object.prototype.hasOwnProperty.call(avatarSwatchColors, value) ? avatarSwatchColors[value]! : "#e2e8f0";
}

export const ACCENT_SWATCHES = ["#2563eb", "#16a34a", "#dc2626", "#ca8a04", "#7c3aed", "#0891b2"] as const;
export const BACKGROUND_SWATCHES = ["#f8fafc", "#ecfeff", "#f0fdf4", "#fefce8", "#fdf2f8", "#f5f3ff"] as const;

export const THEME_CHOICES: readonly { theme: Theme; label: string }[] = [
  { theme: "SYSTEM", label: "Automatisch" },
  { theme: "LIGHT", label: "Hell" },
  { theme: "DARK", label: "Dunkel" },
];

export const PIN_RULE_TEXT = "PIN muss 4 bis 8 Ziffern haben.";

/**
 * The refusal for typed PIN text that can no longer become a PIN (more than 8 characters or
 * anything but digits); null while it still can. Too short is only a disabled button.
 */
export function pinInputError(text: string): string | null {
  return canBecomePin(text) ? null : PIN_RULE_TEXT;
}
