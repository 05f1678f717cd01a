// What the rest of the front end may use of the widgets area; everything else in it is its own.
export { getWidgetDefinition, isAutoHeightWidget, normalizeWidgetSettings, validateWidgetSettings } from "./registry";
export { WidgetSettingsDataProvider } from "./settings/settingsData";
export type { SettingsDraft, WidgetSettingsData } from "./types";
export { WidgetBody } from "./WidgetBody";

/** The widget catalogue's code, loaded when a board's edit mode first opens it. */
export const loadWidgetCatalogDialog = () => import("./WidgetCatalogDialog");
