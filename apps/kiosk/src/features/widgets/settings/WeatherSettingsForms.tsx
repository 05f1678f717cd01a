// The settings forms of the four weather widgets: today by the hour and the next days, the rain
// radar, and the daily advice with its pollen and warning regions.
import { useQuery } from "@tanstack/react-query";
import { useId, useState } from "react";

import { coreApi } from "../../../api/core";
import { queryKeys } from "../../../api/queryKeys";
import { Button } from "../../../ui";
import {
  AmberHint,
  CheckGroup,
  ChoiceChecks,
  FieldLabel,
  type FormProps,
  LabelledSetting,
  SelectField,
  setting,
  SettingCheckbox,
  SettingChoiceChecks,
  SettingNumber,
  SettingSelect,
} from "./formControls";
import { WeatherLocationPicker } from "./WeatherLocationPicker";
import { arsFromInput, DAILY_ADVICE_OPTIONS, useSearchTerm, WEATHER_FIELD_OPTIONS } from "./weatherSettings";

/** `weather.today-hourly` and `weather.multi-day`. */
export function WeatherSettingsForm(props: FormProps) {
  const { widget, settingsDraft, updateSettingsDraft } = props;
  const type = widget.widgetType;
  const today = type === "weather.today-hourly";
  // A draft without fields ticks none; ticking one starts the list.
  const fields = Array.isArray(settingsDraft.fields) ? (settingsDraft.fields as string[]) : [];
  return (
    <div className="flex flex-col gap-4">
      <WeatherLocationPicker settingsDraft={settingsDraft} updateSettingsDraft={updateSettingsDraft} />
      {today ? (
        <>
          <SettingNumber
            form={props}
            name="hours"
            label="Stunden"
            testId="widget-setting-weather-hours"
            min={3}
            max={24}
          />
          <SettingSelect
            form={props}
            name="interval"
            label="Auflösung"
            testId="widget-setting-weather-interval"
            options={[
              ["HOURLY", "Stündlich"],
              ["MINUTELY_15", "15 Minuten"],
            ]}
          />
        </>
      ) : (
        <SettingNumber form={props} name="days" label="Tage" testId="widget-setting-weather-days" min={2} max={16} />
      )}
      <CheckGroup title="Anzeigen">
        <div className="grid grid-cols-2 gap-x-4 sm:grid-cols-3">
          <ChoiceChecks
            choices={WEATHER_FIELD_OPTIONS.map(([value, label]) => ({ value, label }))}
            chosen={fields}
            testId={(value) => `widget-setting-weather-field-${value}`}
            onChange={(next) => updateSettingsDraft({ fields: next })}
          />
        </div>
      </CheckGroup>
    </div>
  );
}

export function RainRadarSettingsForm(props: FormProps) {
  const { settingsDraft, updateSettingsDraft } = props;
  const opacity = setting<number>(props, "opacity");
  return (
    <div className="flex flex-col gap-4">
      <WeatherLocationPicker settingsDraft={settingsDraft} updateSettingsDraft={updateSettingsDraft} />
      <SettingNumber form={props} name="zoom" label="Zoom" testId="widget-setting-rain-radar-zoom" min={6} max={12} />
      <LabelledSetting label="Deckkraft">
        {(id) => (
          <>
            <input
              id={id}
              type="range"
              data-testid="widget-setting-rain-radar-opacity"
              className="h-11 w-full accent-sky-700"
              min={0.3}
              max={1}
              step={0.05}
              value={opacity}
              onChange={(event) => updateSettingsDraft({ opacity: Number(event.target.value) })}
            />
            <span className="text-base text-slate-700">{Math.round(opacity * 100)}%</span>
          </>
        )}
      </LabelledSetting>
      <SettingSelect
        form={props}
        name="frameWindow"
        label="Zeitraum"
        testId="widget-setting-rain-radar-frame-window"
        options={[["RADAR_NOWCAST", "Radar + Nowcast"]]}
      />
      <SettingCheckbox
        form={props}
        name="autoPlay"
        label="Automatisch abspielen"
        testId="widget-setting-rain-radar-auto-play"
      />
      <SettingCheckbox
        form={props}
        name="showForecast"
        label="ICON-D2 Prognose anzeigen"
        testId="widget-setting-rain-radar-show-forecast"
      />
    </div>
  );
}

export function DailyAdviceSettingsForm(props: FormProps) {
  const { settingsDraft, updateSettingsDraft } = props;
  const pollenId = settingsDraft.pollenPartRegionId;
  const ninaArs = typeof settingsDraft.ninaArs === "string" ? settingsDraft.ninaArs : null;

  const pollen = useQuery({
    queryKey: queryKeys.weatherPollenRegions(),
    queryFn: () => coreApi.listWeatherPollenRegions(),
    staleTime: 21_600_000,
  });

  const searchId = useId();
  const [text, setText] = useState("");
  const term = useSearchTerm(text);
  const warnings = useQuery({
    queryKey: queryKeys.weatherWarningRegionSearch(term),
    queryFn: () => coreApi.searchWeatherWarningRegions(term),
    enabled: term.length >= 2,
    staleTime: 60_000,
  });
  const regions = term.length >= 2 ? (warnings.data ?? []) : [];
  const typedArs = arsFromInput(text);
  // Only once the search has caught up with the typing.
  const settled = term === text.trim();
  const noMatch = settled && term.length >= 2 && !warnings.isFetching && regions.length === 0 && !typedArs;

  return (
    <div className="flex flex-col gap-4">
      <WeatherLocationPicker settingsDraft={settingsDraft} updateSettingsDraft={updateSettingsDraft} />
      <SettingNumber
        form={props}
        name="daySwitchHour"
        label="Ab Uhrzeit morgen anzeigen"
        testId="widget-setting-daily-advice-day-switch-hour"
        min={0}
        max={23}
      />
      <CheckGroup title="Hinweise anzeigen">
        <div className="grid grid-cols-2 gap-x-4">
          <SettingChoiceChecks
            form={props}
            name="visibleAdvice"
            choices={DAILY_ADVICE_OPTIONS.map(([value, label]) => ({ value, label }))}
            testId={(value) => `widget-setting-daily-advice-visible-${value}`}
          />
        </div>
      </CheckGroup>
      <SelectField
        label="Pollenregion"
        testId="widget-setting-daily-advice-pollen-region"
        value={typeof pollenId === "number" ? String(pollenId) : ""}
        options={[
          ["", "Keine Pollenregion"],
          ...(pollen.data ?? []).map((r) => [String(r.partRegionId), `${r.regionName} - ${r.partRegionName}`] as const),
        ]}
        onChange={(value) => updateSettingsDraft({ pollenPartRegionId: value === "" ? null : Number(value) })}
      />
      <div className="flex flex-col gap-2">
        <label htmlFor={searchId}>
          <FieldLabel>Warnregion</FieldLabel>
        </label>
        <input
          id={searchId}
          data-testid="widget-setting-daily-advice-warning-region-search"
          className="min-h-12 w-full rounded-xl border border-slate-300 bg-white px-3 text-lg text-slate-950 focus:border-sky-600 focus:outline-none"
          value={text}
          placeholder="Kreis suchen oder ARS eingeben"
          onChange={(event) => setText(event.target.value)}
        />
        <p className="m-0 text-sm text-slate-500">
          Suche in bundesweiter Kreis-Liste oder direkte ARS-Eingabe. NINA braucht den 12-stelligen ARS auf Kreisebene.
        </p>
        {typedArs && (
          <Button
            type="button"
            variant="secondary"
            className="self-start"
            data-testid="widget-setting-daily-advice-warning-region-apply"
            onClick={() => updateSettingsDraft({ ninaArs: typedArs })}
          >
            ARS {typedArs} übernehmen
          </Button>
        )}
        <select
          aria-label="Warnregion wählen"
          data-testid="widget-setting-daily-advice-warning-region"
          className="min-h-12 w-full rounded-xl border border-slate-300 bg-white px-3 text-lg text-slate-950 focus:border-sky-600 focus:outline-none"
          value={ninaArs ?? ""}
          onChange={(event) => updateSettingsDraft({ ninaArs: event.target.value === "" ? null : event.target.value })}
        >
          <option value="">Keine Warnregion</option>
          {ninaArs && !regions.some((r) => r.ars === ninaArs) && <option value={ninaArs}>Aktuell: {ninaArs}</option>}
          {regions.map((r) => (
            <option key={r.ars} value={r.ars}>
              {r.name}
              {r.state ? `, ${r.state}` : ""}
            </option>
          ))}
        </select>
        {noMatch && (
          <AmberHint testId="widget-setting-daily-advice-warning-region-none">
            Keine Treffer in der Kreis-Liste. Bitte Kreisnamen oder ARS prüfen.
          </AmberHint>
        )}
      </div>
    </div>
  );
}
