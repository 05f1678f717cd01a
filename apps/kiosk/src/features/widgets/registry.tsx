// What the front end knows of each widget type, one definition per type (each in its own folder):
// its place in the catalogue, its icon, its component (loaded on first use), its settings form and
// records, and how its height is found.
import { type Widget, WIDGET_TYPES, type WidgetOf, type WidgetType } from "@pellora/contracts";
import { CloudSun, type LucideIcon } from "lucide-react";

import { validateWidgetTitle } from "./defineWidget";
import type { AnyWidgetDefinition, SettingsDraft, WidgetCategory, WidgetDefinition, WidgetSettingsData } from "./types";

export { lazyWidget } from "./defineWidget";
export type { WidgetCategory, WidgetComponentProps, WidgetDefinition, WidgetSettingsFormProps } from "./types";

export const WIDGET_CATEGORIES: readonly WidgetCategory[] = ["Heute", "Eltern", "Mitteilungen", "Planung", "Info"];

/** Each type's definition, from the folder named after the type. */
const definitions = import.meta.glob<AnyWidgetDefinition>("./*/definition.ts", { eager: true, import: "definition" });

/** The 16 types in registry order: the order of the widget records. */
export const widgetRegistry: readonly AnyWidgetDefinition[] = WIDGET_TYPES.map((type) => {
  const definition = definitions[`./${type}/definition.ts`];
  if (definition?.type !== type) throw new Error(`Widget type ${type} has no definition in ./${type}/definition.ts`);
  return definition;
});

const byType = new Map<string, AnyWidgetDefinition>(widgetRegistry.map((d) => [d.type, d]));

export function listWidgetDefinitions(): readonly AnyWidgetDefinition[] {
  return widgetRegistry;
}

export function getWidgetDefinition(type: string): AnyWidgetDefinition | undefined {
  return byType.get(type);
}

/** The definition of `widget`'s type, typed for that widget (each type's definition is filed under it). */
export function definitionOf<T extends WidgetType>(widget: WidgetOf<T>): WidgetDefinition<T> | undefined {
  return byType.get(widget.widgetType) as WidgetDefinition<T> | undefined;
}

export function isAutoHeightWidget(widget: Widget): boolean {
  return definitionOf(widget)?.isAutoHeight(widget) ?? false;
}

export function validateWidgetSettings(
  widget: Widget,
  title: string,
  draft: SettingsDraft,
  data: WidgetSettingsData | null | undefined,
): string | undefined {
  const definition = getWidgetDefinition(widget.widgetType);
  return definition ? definition.validateSettingsDraft(title, draft, data) : validateWidgetTitle(title);
}

export function normalizeWidgetSettings(
  widget: Widget,
  draft: SettingsDraft,
  data: WidgetSettingsData | null | undefined,
): SettingsDraft {
  return getWidgetDefinition(widget.widgetType)?.normalizeSettingsDraft?.(draft, data) ?? draft;
}

export function widgetIcon(type: string): LucideIcon {
  return getWidgetDefinition(type)?.icon ?? CloudSun;
}
