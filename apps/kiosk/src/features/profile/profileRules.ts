// The personal page's rules: who may change what and how its colours are read.
import type { SessionScope, User } from "@pellora/contracts";
import { isColour } from "@pellora/contracts";

import type { AppearanceValue } from "../people";
/** The idle time of the profile pages when the family's settings name none. */
export const DEFAULT_PROFILE_TIMEOUT_SECONDS = 60;

export const DEFAULT_PAGE_ACCENT = "#0f172a";
export const DEFAULT_PAGE_BACKGROUND = "#f8fafc";

/** True only for "#rrggbb" whose luminance is below 0.45; anything else counts as light. */
export function isDarkBackground(colour: unknown): boolean {
  if (!isColour(colour)) return false;
  const channel = (i: number) => parseInt(colour.slice(i, i + 2), 16);
  return (0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5)) / 255 < 0.45;
}

export interface ProfileRights {
  /** Whose permissions count: the signed-in person while signed in, else nobody. */
  permissionsOf: string | null;
  managing: boolean;
}

/** Who acts on the page of `personId`: a parent for anybody, a person signed in for themselves. */
export function profileRights(
  scope: SessionScope | null,
  sessionUserId: string | null,
  personId: string,
): ProfileRights {
  const signedIn = scope === "PARENT" || scope === "SELF";
  return {
    permissionsOf: signedIn ? sessionUserId : null,
    managing: scope === "PARENT" || (scope === "SELF" && sessionUserId === personId),
  };
}

/** The editor's draft from a person's record. */
export function draftOf(user: Pick<User, "avatar" | "color" | "theme" | "backgroundColor">): AppearanceValue {
  return { avatar: user.avatar, color: user.color, theme: user.theme, backgroundColor: user.backgroundColor };
}

/** The body of a presentation save: always the four fields of the draft. */
export function presentationBody(draft: AppearanceValue) {
  return {
    avatar: draft.avatar,
    color: isColour(draft.color) ? draft.color : null,
    theme: draft.theme ?? "SYSTEM",
    backgroundColor: isColour(draft.backgroundColor) ? draft.backgroundColor : null,
  };
}
