// The lists the settings forms choose from (saved weather places, calendars, timetables and the
// family's people), handed down by the settings dialog.
import { createContext, type ReactNode, useContext } from "react";

import type { WidgetSettingsData } from "../types";

const SettingsDataContext = createContext<WidgetSettingsData | null>(null);

export function WidgetSettingsDataProvider({ value, children }: { value: WidgetSettingsData; children: ReactNode }) {
  return <SettingsDataContext.Provider value={value}>{children}</SettingsDataContext.Provider>;
}

export function useWidgetSettingsData(): WidgetSettingsData {
  const value = useContext(SettingsDataContext);
  if (!value) throw new Error("WidgetSettingsDataProvider is missing");
  return value;
}
