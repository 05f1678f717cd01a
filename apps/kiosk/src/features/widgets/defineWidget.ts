// How a widget type's definition is made from what is particular to it: its place in the catalogue,
// its modules, its records and the draft checks its record cannot make alone.
import {
  settingsProblem,
  WIDGET_RECORDS,
  type WidgetOf,
  type WidgetSettingsOf,
  type WidgetType,
} from "@pellora/contracts";
import type { LucideIcon } from "lucide-react";
import { type ComponentType, lazy } from "react";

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

/** Whether settings say the widget's height follows its content. */
const adjustsHeight = (settings: object): boolean => "adjustHeight" in settings && settings.adjustHeight === true;

export interface WidgetSpec<T extends WidgetType, K extends string> {
  type: T;
  category: WidgetCategory;
  order: number;
  icon: LucideIcon;
  /** The module holding the component, and the component's export name. */
  load: () => Promise<Record<K, ComponentType<WidgetComponentProps<NoInfer<T>>>>>;
  exportName: K;
  loadingLabel: string;
  /** The export of ./settings/forms that edits this type's settings. */
  form: string;
  /** Whether the height follows the content: always, never, or as the `adjustHeight` setting says. */
  autoHeight: "always" | "never" | (WidgetSettingsOf<T> extends { adjustHeight: boolean } ? "adjustHeight" : never);
  draftRules?: readonly DraftRule[];
  normalizeSettingsDraft?: WidgetDefinition["normalizeSettingsDraft"];
}

/** The definition of a type; its settings record is the one the records give the type. */
export function defineWidget<T extends WidgetType, K extends string>(spec: WidgetSpec<T, K>): WidgetDefinition<T> {
  const { draftRules = [] } = spec;
  const settings: WidgetDefinition["settings"] = WIDGET_RECORDS[spec.type].settings;
  const isAutoHeight =
    spec.autoHeight === "adjustHeight"
      ? (widget: WidgetOf<T>) => adjustsHeight(widget.settings)
      : () => spec.autoHeight === "always";
  return {
    type: spec.type,
    category: spec.category,
    order: spec.order,
    icon: spec.icon,
    Component: lazyWidget<WidgetComponentProps<T>>(spec.load, spec.exportName),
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
  };
}
