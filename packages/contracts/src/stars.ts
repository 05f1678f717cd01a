// Records of the stars widget: each person's stars of the week and of all time.
import { z } from "zod/mini";

import { AvatarValue, Role } from "./blocks";

export const StarEntry = z.object({
  id: z.string().check(z.minLength(1)),
  sourceType: z.literal("TASK"),
  sourceId: z.string().check(z.minLength(1)),
  sourceTitle: z.string().check(z.minLength(1)),
  stars: z.number().check(z.int()),
  occurredAt: z.string(),
});
export type StarEntry = z.infer<typeof StarEntry>;

export const StarsPerson = z.object({
  id: z.string().check(z.minLength(1)),
  displayName: z.string().check(z.minLength(1)),
  role: Role,
  avatar: z.nullable(AvatarValue),
  /** Used only when it is "#" and six hex digits; the widget falls back to amber otherwise. */
  color: z.nullable(z.string()),
  totalStars: z.number().check(z.int()),
  weekStars: z.number().check(z.int()),
  weekEntries: z.array(StarEntry),
});
export type StarsPerson = z.infer<typeof StarsPerson>;

export const StarsSummaryRenderData = z.object({
  weekStart: z.string(),
  weekEnd: z.string(),
  generatedAt: z.string(),
  people: z.array(StarsPerson),
});
export type StarsSummaryRenderData = z.infer<typeof StarsSummaryRenderData>;
