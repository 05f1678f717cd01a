// The settings form of the football widget: what it shows, and the days and leagues when their
// switches are hidden.
import { FOOTBALL_LEAGUES } from "@pellora/contracts";
import type { ComponentProps, ReactNode } from "react";

import {
  AdjustHeightCheckbox,
  CheckGroup,
  type FormProps,
  setting,
  SettingCheckbox,
  SettingChoiceChecks,
} from "./formControls";
import { toggledLeague } from "./selection";

const DATES = [
  ["YESTERDAY", "Gestern"],
  ["TODAY", "Heute"],
  ["TOMORROW", "Morgen"],
] as const;

/**
 * The switch that puts a toggle on the widget; while it is off, the choice the widget keeps
 * (`children`) shows indented under it.
 */
function SwitchOrFixed({
  fixedTitle,
  children,
  ...row
}: ComponentProps<typeof SettingCheckbox> & { fixedTitle: string; children: ReactNode }) {
  const switchOn = setting<boolean>(row.form, row.name);
  return (
    <>
      <SettingCheckbox {...row} />
      {!switchOn && (
        <div className="ml-9 rounded-xl bg-slate-50 p-3">
          <CheckGroup title={fixedTitle}>{children}</CheckGroup>
        </div>
      )}
    </>
  );
}

export function FootballSettingsForm(props: FormProps) {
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
      <SwitchOrFixed
        form={props}
        name="showDateToggle"
        label="Datumsumschalter anzeigen"
        testId="widget-setting-football-show-date-toggle"
        fixedTitle="Angezeigte Tage"
      >
        <SettingChoiceChecks
          form={props}
          name="visibleDates"
          choices={DATES.map(([value, label]) => ({ value, label }))}
          testId={(value) => `widget-setting-football-visible-date-${value}`}
        />
      </SwitchOrFixed>
      <SwitchOrFixed
        form={props}
        name="showLeagueFilter"
        label="Liga-Umschalter anzeigen"
        testId="widget-setting-football-show-league-filter"
        fixedTitle="Angezeigte Ligen"
      >
        <SettingChoiceChecks
          form={props}
          name="leagueIds"
          choices={FOOTBALL_LEAGUES.map(({ id, name }) => ({ value: id, label: name }))}
          testId={(id) => `widget-setting-football-league-${id}`}
          toggle={toggledLeague}
        />
      </SwitchOrFixed>
    </div>
  );
}
