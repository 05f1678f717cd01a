export {
  avatarValueFromOptions,
  decodeAvatar,
  encodeAvatar,
  isAvatarCode,
  isAvatarValue,
  normalizeAvatarOptions,
  resolveAvatar,
} from "./avatarCodec";
export {
  AVATAR_ALPHABET,
  AVATAR_CODEC_LISTS,
  AVATAR_EDITOR_OPTIONS,
  AVATAR_KEY_DEFAULTS,
  AVATAR_KEY_ORDER,
  AVATAR_PRESETS,
  type AvatarKey,
  type AvatarOptions,
  type CompleteAvatarOptions,
  DEFAULT_AVATAR,
} from "./avatarModel";
export { AvatarView, type AvatarViewProps } from "./AvatarView";
export { type AvatarOptionLists, colorFamily, randomAvatarOptions } from "./randomAvatar";
