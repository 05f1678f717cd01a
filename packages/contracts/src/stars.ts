// Records of the stars widget: each person's stars of the week and of all time.
import { z } from "zod";

import { AvatarValue, Role } from "./blocks";

export const StarEntry = z.object({
  id: z.string().min(1),
  sourceType: z.literal("TASK"),
  sourceId: z.string().min(1),
  sourceTitle: z.string().min(1),
  stars: z.number().int(),
  occurredAt: z.string(),
});
export type StarEntry = z.infer<typeof StarEntry>;

export const StarsPerson = z.object({
  id: z.string().min(1),
  displayName: z.string().min(1),
  role: Role,
  avatar: AvatarValue.nullable(),
  /** Used only when it is "#" and six hex digits; the widget falls back to amber otherwise. */
  color: z.string().nullable(),
  totalStars: z.number().int(),
  weekStars: z.number().int(),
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
