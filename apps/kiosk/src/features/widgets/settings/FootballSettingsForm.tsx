// The settings form of the football widget: what it shows, and the days and leagues when their
// switches are hidden.
import { FOOTBALL_LEAGUES } from "@pellora/contracts";

import { AdjustHeightCheckbox, CheckGroup, ChoiceChecks, field, type FormProps, SettingCheckbox } from "./formControls";
import { toggledLeague } from "./selection";

const DATES = [
  ["YESTERDAY", "Gestern"],
  ["TODAY", "Heute"],
  ["TOMORROW", "Morgen"],
] as const;

export function FootballSettingsForm(props: FormProps) {
  const { widget, settingsDraft, updateSettingsDraft } = props;
  const type = widget.widgetType;
  const flag = (name: string) => field<boolean>(type, settingsDraft, name);
  const visibleDates = field<string[]>(type, settingsDraft, "visibleDates");
  const leagueIds = field<number[]>(type, settingsDraft, "leagueIds");
  return (
    <div className="flex flex-col gap-2">
      <SettingCheckbox
        form={props}
        name="showQuota"
        label="API-Nutzung anzeigen"
        testId="widget-setting-football-show-quota"
      />
      <SettingCheckbox
        form={props}
        name="showLogos"
        label="Vereinslogos anzeigen"
        testId="widget-setting-football-show-logos"
      />
      <AdjustHeightCheckbox {...props} />
      <SettingCheckbox
        form={props}
        name="showDateToggle"
        label="Datumsumschalter anzeigen"
        testId="widget-setting-football-show-date-toggle"
      />
      {!flag("showDateToggle") && (
        <div className="ml-9 rounded-xl bg-slate-50 p-3">
          <CheckGroup title="Angezeigte Tage">
            <ChoiceChecks
              choices={DATES.map(([value, label]) => ({ value, label }))}
              chosen={visibleDates}
              testId={(value) => `widget-setting-football-visible-date-${value}`}
              onChange={(next) => updateSettingsDraft({ visibleDates: next })}
            />
          </CheckGroup>
        </div>
      )}
      <SettingCheckbox
        form={props}
        name="showLeagueFilter"
        label="Liga-Umschalter anzeigen"
        testId="widget-setting-football-show-league-filter"
      />
      {!flag("showLeagueFilter") && (
        <div className="ml-9 rounded-xl bg-slate-50 p-3">
          <CheckGroup title="Angezeigte Ligen">
            <ChoiceChecks
              choices={FOOTBALL_LEAGUES.map(({ id, name }) => ({ value: id, label: name }))}
              chosen={leagueIds}
              testId={(id) => `widget-setting-football-league-${id}`}
              toggle={toggledLeague}
              onChange={(next) => updateSettingsDraft({ leagueIds: next })}
            />
          </CheckGroup>
        </div>
      )}
    </div>
  );
}
