import { AVATAR_CODE_PATTERN, type AvatarPresetKey, AvatarValue } from "@pellora/contracts";

import {
  AVATAR_ALPHABET,
  AVATAR_CODEC_LISTS,
  AVATAR_KEY_DEFAULTS,
  AVATAR_KEY_ORDER,
  AVATAR_PRESETS,
  type AvatarOptions,
  type CompleteAvatarOptions,
  DEFAULT_AVATAR,
} from "./avatarModel";

/** True for a stored avatar's fifteen-digit form. */
export function isAvatarCode(value: string): boolean {
  return AVATAR_CODE_PATTERN.test(value);
}

export function isAvatarPresetKey(value: string): value is AvatarPresetKey {
  return Object.hasOwn(AVATAR_PRESETS, value);
}

/** True for every text the core may store as an avatar: a preset key or fifteen digits. */
export function isAvatarValue(value: unknown): value is AvatarValue {
  return AvatarValue.safeParse(value).success;
}

/** The fifteen-digit value of `options`; a missing or unknown option is stored as its key's default. */
export function encodeAvatar(options: AvatarOptions): string {
  let code = "";
  for (const key of AVATAR_KEY_ORDER) {
    const list = AVATAR_CODEC_LISTS[key];
    const option = options[key] || AVATAR_KEY_DEFAULTS[key];
    let index = list.indexOf(option);
    if (index < 0) index = Math.max(0, list.indexOf(AVATAR_KEY_DEFAULTS[key]));
    code += AVATAR_ALPHABET[index];
  }
  return code;
}

/** The options of a stored value; a missing digit or one beyond its key's list reads as the key's default. */
export function decodeAvatar(value: string): CompleteAvatarOptions {
  const text = value.trim();
  const options = {} as CompleteAvatarOptions;
  AVATAR_KEY_ORDER.forEach((key, i) => {
    const list = AVATAR_CODEC_LISTS[key];
    const index = i < text.length ? AVATAR_ALPHABET.indexOf(text.charAt(i)) : -1;
    options[key] = index >= 0 && index < list.length ? list[index]! : AVATAR_KEY_DEFAULTS[key];
  });
  return options;
}

/** Every key set: the given options over the key defaults, and a Diamond backdrop drawn as a Circle. */
export function normalizeAvatarOptions(options: AvatarOptions): CompleteAvatarOptions {
  const complete = { ...AVATAR_KEY_DEFAULTS };
  for (const key of AVATAR_KEY_ORDER) {
    const option = options[key];
    if (option) complete[key] = option;
  }
  if (complete.backdropType === "Diamond") complete.backdropType = "Circle";
  return complete;
}

/** The options to draw for a stored value; anything that is no avatar draws DEFAULT_AVATAR. */
export function resolveAvatar(value: unknown): CompleteAvatarOptions {
  if (typeof value !== "string") return { ...DEFAULT_AVATAR };
  if (isAvatarCode(value)) {
    try {
      return normalizeAvatarOptions(decodeAvatar(value));
    } catch {
      return { ...DEFAULT_AVATAR };
    }
  }
  if (isAvatarPresetKey(value)) return normalizeAvatarOptions(AVATAR_PRESETS[value]);
  return { ...DEFAULT_AVATAR };
}

/** The value the avatar editor stores for `options`. */
export function avatarValueFromOptions(options: AvatarOptions): string {
  return encodeAvatar(normalizeAvatarOptions(options));
}
