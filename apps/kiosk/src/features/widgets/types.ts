// The shapes every widget type shares: what its component and settings form receive, and the
// definition by which the registry knows the type. Widgets import these from here, never from
// the registry, so that the registry and the widgets it loads do not import each other.
import type { Calendar, Profile, TimetableSummary, WeatherLocation, Widget, WidgetType } from "@pellora/contracts";
import type { LucideIcon } from "lucide-react";
import type { ComponentType } from "react";
import type { z } from "zod";

export type WidgetCategory = "Heute" | "Eltern" | "Mitteilungen" | "Planung" | "Info";

export interface WidgetComponentProps {
  widget: Widget;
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

export interface WidgetDefinition {
  type: WidgetType;
  category: WidgetCategory;
  order: number;
  icon: LucideIcon;
  Component: ComponentType<WidgetComponentProps>;
  loadingLabel: string;
  SettingsComponent: ComponentType<WidgetSettingsFormProps>;
  validateSettingsDraft: SettingsCheck;
  isAutoHeight: (widget: Widget) => boolean;
  normalizeSettingsDraft?: (draft: SettingsDraft, data: WidgetSettingsData | null | undefined) => SettingsDraft;
  /** The type's settings record: its fields, bounds, defaults and German texts. */
  settings: z.ZodType<Record<string, unknown>>;
  /** The record of what the core computes for the widget (`renderData`). */
  content: z.ZodType;
}
