// The shapes every widget type shares: what its component and settings form receive, and the
// definition by which the registry knows the type. Widgets import these from here, never from
// the registry, so that the registry and the widgets it loads do not import each other.
import type {
  Calendar,
  Profile,
  TimetableSummary,
  WeatherLocation,
  Widget,
  WidgetOf,
  WidgetType,
} from "@pellora/contracts";
import type { LucideIcon } from "lucide-react";
import type { ComponentType } from "react";
import type { z } from "zod/mini";

export type WidgetCategory = "Heute" | "Eltern" | "Mitteilungen" | "Planung" | "Info";

/** What a widget's component receives: the widget as its type's records read it. */
export interface WidgetComponentProps<T extends WidgetType = WidgetType> {
  widget: WidgetOf<T>;
}

/** The lists the settings forms choose from, filled by the board while it is edited. */
export interface WidgetSettingsData {
  locations: readonly WeatherLocation[];
  calendars: readonly Calendar[];
  timetables: readonly TimetableSummary[];
  users: readonly Profile[];
}

export type SettingsDraft = Readonly<Record<string, unknown>>;

/** An error text, or undefined when the draft may be saved. */
export type SettingsCheck = (
  title: string,
  draft: SettingsDraft,
  data: WidgetSettingsData | null | undefined,
) => string | undefined;

export interface WidgetSettingsFormProps {
  widget: Widget;
  settingsDraft: SettingsDraft;
  /** Merges the given fields into the draft (shallowly). */
  updateSettingsDraft: (patch: SettingsDraft) => void;
}

export interface WidgetDefinition<T extends WidgetType = WidgetType> {
  type: T;
  category: WidgetCategory;
  order: number;
  icon: LucideIcon;
  Component: ComponentType<WidgetComponentProps<T>>;
  loadingLabel: string;
  SettingsComponent: ComponentType<WidgetSettingsFormProps>;
  validateSettingsDraft: SettingsCheck;
  isAutoHeight: (widget: WidgetOf<T>) => boolean;
  normalizeSettingsDraft?: (draft: SettingsDraft, data: WidgetSettingsData | null | undefined) => SettingsDraft;
  /** The type's settings record: its fields, bounds, defaults and German texts. */
  settings: z.ZodMiniType<Record<string, unknown>>;
}

/** The definition of one of the types, whichever it is. */
export type AnyWidgetDefinition = { [T in WidgetType]: WidgetDefinition<T> }[WidgetType];
