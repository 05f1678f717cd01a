// Colours of the avatar's named colour options, as the avataaars artwork draws them.

const PALETTE_HEX: Record<string, string> = {
  Black: "#262E33",
  Blue01: "#65C9FF",
  Blue02: "#5199E4",
  Blue03: "#25557C",
  Gray01: "#E6E6E6",
  Gray02: "#929598",
  Heather: "#3C4F5C",
  PastelBlue: "#B1E2FF",
  PastelGreen: "#A7FFC4",
  PastelOrange: "#FFDEB5",
  PastelRed: "#FFAFB9",
  PastelYellow: "#FFFFB1",
  Pink: "#FF488E",
  Red: "#FF5C5C",
  White: "#FFFFFF",
};

const HAIR_HEX: Record<string, string> = {
  Auburn: "#A55728",
  Black: "#2C1B18",
  Blonde: "#B58143",
  BlondeGolden: "#D6B370",
  Brown: "#724133",
  BrownDark: "#4A312C",
  PastelPink: "#F59797",
  Blue: "#3B6FD4",
  Platinum: "#ECDCBF",
  Red: "#C93305",
  SilverGray: "#E8E1E1",
};

const SKIN_HEX: Record<string, string> = {
  Tanned: "#FD9841",
  Yellow: "#F8D25C",
  Pale: "#FFDBB4",
  Light: "#EDB98A",
  Brown: "#D08B5B",
  DarkBrown: "#AE5D29",
  Black: "#614335",
};

function lookup(table: Record<string, string>, name: string, fallback: string): string {
  return Object.hasOwn(table, name) ? table[name]! : table[fallback]!;
}

/** Backdrop, hat and clothes colours. */
export const paletteHex = (name: string, fallback: string) => lookup(PALETTE_HEX, name, fallback);
/** Hair and facial-hair colours. */
export const hairHex = (name: string, fallback: string) => lookup(HAIR_HEX, name, fallback);
export const skinHex = (name: string, fallback: string) => lookup(SKIN_HEX, name, fallback);
