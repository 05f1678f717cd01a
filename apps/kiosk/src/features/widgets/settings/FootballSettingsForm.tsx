// The settings form of the football widget: what it shows, and the days and leagues when their
// switches are hidden.
import { FOOTBALL_LEAGUES } from "@pellora/contracts";

import { Checkbox } from "../../../ui";
import { AdjustHeightCheckbox, CheckGroup, field, type FormProps, SettingCheckbox } from "./formControls";
import { toggled, toggledLeague } from "./selection";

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
            {DATES.map(([value, label]) => (
              <Checkbox
                key={value}
                label={label}
                testId={`widget-setting-football-visible-date-${value}`}
                checked={visibleDates.includes(value)}
                onChange={(on) => updateSettingsDraft({ visibleDates: toggled(visibleDates, value, on) })}
              />
            ))}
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
            {FOOTBALL_LEAGUES.map(({ id, name }) => (
              <Checkbox
                key={id}
                label={name}
                testId={`widget-setting-football-league-${id}`}
                checked={leagueIds.includes(id)}
                onChange={(on) => updateSettingsDraft({ leagueIds: toggledLeague(leagueIds, id, on) })}
              />
            ))}
          </CheckGroup>
        </div>
      )}
    </div>
  );
}
