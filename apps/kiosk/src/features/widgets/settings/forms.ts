// Every settings form, loaded together with the settings dialog.
export { CalendarSettingsForm } from "./CalendarSettingsForm";
export { CanteenSettingsForm, LibrarySettingsForm, WebuntisSettingsForm } from "./ConnectionSettingsForms";
export { FootballSettingsForm } from "./FootballSettingsForm";
export { NotesSettingsForm } from "./NotesSettingsForm";
export { AdjustHeightSettingsForm, ShowCompletedSettingsForm } from "./SimpleSettingsForms";
export { StarsSettingsForm } from "./StarsSettingsForm";
export { TimetableSettingsForm } from "./TimetableSettingsForm";
export { DailyAdviceSettingsForm, RainRadarSettingsForm, WeatherSettingsForm } from "./WeatherSettingsForms";
