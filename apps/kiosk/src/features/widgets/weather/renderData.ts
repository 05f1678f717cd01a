// A widget's render data read through its record; data that does not match counts as none.
import type { Widget } from "@pellora/contracts";
import type { z } from "zod";

export function readRenderData<T extends z.ZodType>(record: T, widget: Widget): z.output<T> | null {
  if (widget.renderData === null) return null;
  const parsed = record.safeParse(widget.renderData);
  return parsed.success ? parsed.data : null;
}

/** The widget's `fields` setting, or `fallback` when it has none. */
export function selectedFields(widget: Widget, fallback: readonly string[]): ReadonlySet<string> {
  const fields = (widget.settings as Record<string, unknown>).fields;
  return new Set(Array.isArray(fields) ? fields.filter((f): f is string => typeof f === "string") : fallback);
}
