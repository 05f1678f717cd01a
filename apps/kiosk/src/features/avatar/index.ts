export {
  AVATAR_ALPHABET,
  AVATAR_CODEC_LISTS,
  AVATAR_EDITOR_OPTIONS,
  AVATAR_KEY_DEFAULTS,
  AVATAR_KEY_ORDER,
  AVATAR_PRESET_KEYS,
  AVATAR_PRESETS,
  DEFAULT_AVATAR,
  type AvatarKey,
  type AvatarOptions,
  type AvatarPresetKey,
  type CompleteAvatarOptions,
} from "./avatarModel";
export {
  avatarValueFromOptions,
  decodeAvatar,
  encodeAvatar,
  isAvatarCode,
  isAvatarValue,
  normalizeAvatarOptions,
  resolveAvatar,
} from "./avatarCodec";
export { colorFamily, randomAvatarOptions, type AvatarOptionLists } from "./randomAvatar";
export { AvatarView, type AvatarViewProps } from "./AvatarView";
