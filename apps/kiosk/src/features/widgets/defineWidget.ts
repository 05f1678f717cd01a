// How a widget type's definition is made from what is particular to it: its place in the catalogue,
// its modules, its records and the draft checks its record cannot make alone.
import { readSettings, settingsProblem, type WidgetType } from "@pellora/contracts";
import type { LucideIcon } from "lucide-react";
import { type ComponentType, lazy } from "react";
import type { z } from "zod";

import type {
  SettingsDraft,
  WidgetCategory,
  WidgetComponentProps,
  WidgetDefinition,
  WidgetSettingsData,
  WidgetSettingsFormProps,
} from "./types";

type WidgetModule = Record<string, unknown>;

/**
 * A component that loads `exportName` of the module `load` gives on first use and keeps it.
 * A module without that export fails the load with "Widget export <name> not found".
 */
export function lazyWidget<P extends object>(load: () => Promise<WidgetModule>, exportName: string): ComponentType<P> {
  return lazy(async () => {
    const module = await load();
    const component = module[exportName];
    if (typeof component !== "function" && (typeof component !== "object" || component === null)) {
      throw new Error(`Widget export ${exportName} not found`);
    }
    return { default: component as ComponentType<P> };
  });
}

export function validateWidgetTitle(title: string): string | undefined {
  return title.trim() === "" ? "Bitte einen Namen eingeben." : undefined;
}

/** A check of a draft that only saving needs (a choice that must be made), before the record's own. */
export type DraftRule = (draft: SettingsDraft, data: WidgetSettingsData | null | undefined) => string | undefined;

export const nonEmptyList =
  (field: string, message: string): DraftRule =>
  (draft) => {
    const value = draft[field];
    return Array.isArray(value) && value.length > 0 ? undefined : message;
  };

/** The settings forms load with the settings dialog, not with the board. */
const forms = () => import("./settings/forms");

export interface WidgetSpec<S extends z.ZodType<Record<string, unknown>>> {
  type: WidgetType;
  category: WidgetCategory;
  order: number;
  icon: LucideIcon;
  /** The module holding the component, and the component's export name. */
  load: () => Promise<WidgetModule>;
  exportName: string;
  loadingLabel: string;
  /** The export of ./settings/forms that edits this type's settings. */
  form: string;
  /** Whether the height follows the content: always, never, or as the `adjustHeight` setting says. */
  autoHeight: "always" | "never" | "adjustHeight";
  settings: S;
  content: z.ZodType;
  draftRules?: readonly DraftRule[];
  normalizeSettingsDraft?: WidgetDefinition["normalizeSettingsDraft"];
}

export function defineWidget<S extends z.ZodType<Record<string, unknown>>>(spec: WidgetSpec<S>): WidgetDefinition {
  const { settings, draftRules = [] } = spec;
  const isAutoHeight =
    spec.autoHeight === "adjustHeight"
      ? // Absent or unreadable, the record's default decides.
        (widget: { settings: unknown }) => readSettings(settings, widget.settings).adjustHeight === true
      : () => spec.autoHeight === "always";
  return {
    type: spec.type,
    category: spec.category,
    order: spec.order,
    icon: spec.icon,
    Component: lazyWidget<WidgetComponentProps>(spec.load, spec.exportName),
    loadingLabel: spec.loadingLabel,
    SettingsComponent: lazyWidget<WidgetSettingsFormProps>(forms, spec.form),
    validateSettingsDraft: (title, draft, data) => {
      const titleError = validateWidgetTitle(title);
      if (titleError) return titleError;
      for (const rule of draftRules) {
        const error = rule(draft, data);
        if (error) return error;
      }
      return settingsProblem(settings, draft);
    },
    isAutoHeight,
    ...(spec.normalizeSettingsDraft ? { normalizeSettingsDraft: spec.normalizeSettingsDraft } : {}),
    settings,
    content: spec.content,
  };
}
