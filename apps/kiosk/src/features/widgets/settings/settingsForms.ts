// Which settings form each widget type shows (by its export of ./forms). The forms load with the settings dialog, not with
// the board.
import type { WidgetType } from "@pellora/contracts";
import { type ComponentType, lazy } from "react";

import type { WidgetSettingsFormProps } from "../registry";

const FORM_EXPORTS: Readonly<Record<WidgetType, string>> = {
  "tasks.today": "ShowCompletedSettingsForm",
  "routines.today": "ShowCompletedSettingsForm",
  "parent.verifications": "AdjustHeightSettingsForm",
  "notes.board": "NotesSettingsForm",
  "calendar.agenda": "CalendarSettingsForm",
  "calendar.view": "CalendarSettingsForm",
  "timetable.view": "TimetableSettingsForm",
  "timetable.webuntis": "WebuntisSettingsForm",
  "library.loans": "LibrarySettingsForm",
  "canteen.pca": "CanteenSettingsForm",
  "weather.today-hourly": "WeatherSettingsForm",
  "weather.multi-day": "WeatherSettingsForm",
  "weather.daily-advice": "DailyAdviceSettingsForm",
  "weather.rain-radar": "RainRadarSettingsForm",
  "football.matches": "FootballSettingsForm",
  "stars.summary": "StarsSettingsForm",
};

const loaded = new Map<string, ComponentType<WidgetSettingsFormProps>>();

/** The settings form of `type`, one component per form shared by the types that use it. */
export function settingsFormFor(type: WidgetType): ComponentType<WidgetSettingsFormProps> {
  const name = FORM_EXPORTS[type];
  let form = loaded.get(name);
  if (!form) {
    form = lazy(async () => {
      const module: Record<string, unknown> = await import("./forms");
      return { default: module[name] as ComponentType<WidgetSettingsFormProps> };
    });
    loaded.set(name, form);
  }
  return form;
}
