// The stars of the week: what each person earned by confirmed tasks between the week's bounds,
// and their total, which already holds every confirmed star (the week's too).
import { TZDate } from "@date-fns/tz";
import type { StarsSummaryRenderData } from "@pellora/contracts";

import type { ApiState } from "../state";

const DAYS = ["SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"];

/** The week holding `now` on the family's clock, starting on `weekStartsOn` (default Monday). */
function weekBounds(zone: string, now: Date, weekStartsOn: unknown): { start: TZDate; end: TZDate } {
  const first = Math.max(0, DAYS.indexOf(typeof weekStartsOn === "string" ? weekStartsOn : "MONDAY"));
  const local = new TZDate(now.getTime(), zone);
  const back = (local.getDay() - first + 7) % 7;
  const start = new TZDate(local.getFullYear(), local.getMonth(), local.getDate() - back, 0, 0, zone);
  const end = new TZDate(start.getFullYear(), start.getMonth(), start.getDate() + 7, 0, 0, zone);
  return { start, end };
}

export function starsSummaryRenderData(state: ApiState, settings: Record<string, unknown>): StarsSummaryRenderData {
  const now = new Date(state.now());
  const { start, end } = weekBounds(state.data.family.timezone, now, settings.weekStartsOn);
  const chosen = Array.isArray(settings.personIds) ? settings.personIds.filter((id) => typeof id === "string") : [];
  const people = state.data.members
    .filter((m) => m.user.active && (chosen.length === 0 || chosen.includes(m.user.id)))
    .map((member) => {
      const weekEntries = state.data.tasks
        .filter((t) => t.status === "VERIFIED" && t.stars > 0 && t.completedBy === member.user.id && t.verifiedAt)
        .filter((t) => {
          const at = Date.parse(t.verifiedAt!);
          return at >= start.getTime() && at < end.getTime();
        })
        .map((t) => ({
          id: `star-${t.id}`,
          sourceType: "TASK" as const,
          sourceId: t.id,
          sourceTitle: t.titleSnapshot,
          stars: t.stars,
          occurredAt: t.verifiedAt!,
        }));
      const weekStars = weekEntries.reduce((sum, e) => sum + e.stars, 0);
      return {
        id: member.user.id,
        displayName: member.user.displayName,
        role: member.user.role,
        avatar: member.user.avatar,
        color: member.user.color,
        totalStars: member.starTotal,
        weekStars,
        weekEntries,
      };
    })
    .sort((a, b) => b.weekStars - a.weekStars || b.totalStars - a.totalStars);
  const day = (d: TZDate) =>
    `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  return {
    weekStart: day(start),
    weekEnd: day(new TZDate(end.getTime() - 1, state.data.family.timezone)),
    generatedAt: now.toISOString(),
    people,
  };
}
