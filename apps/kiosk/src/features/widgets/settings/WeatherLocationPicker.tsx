// "Ort": the saved weather places and a search for others; the chosen place's id is stored.
import type { WeatherLocation } from "@pellora/contracts";
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";

import { coreApi } from "../../../api/core";
import { queryKeys } from "../../../api/queryKeys";
import { mergeClasses } from "../../../ui";
import { type FormProps, LabelledSetting } from "./formControls";
import { useWidgetSettingsData } from "./settingsData";
import { sortWeatherLocations, useSearchTerm } from "./weatherSettings";

const RESULTS_ID = "weather-location-results";

export function WeatherLocationPicker({
  settingsDraft,
  updateSettingsDraft,
}: Pick<FormProps, "settingsDraft" | "updateSettingsDraft">) {
  const { locations } = useWidgetSettingsData();
  const [text, setText] = useState("");
  const [open, setOpen] = useState(false);
  const term = useSearchTerm(text);
  const searching = term.length >= 2;
  const search = useQuery({
    queryKey: queryKeys.weatherLocationSearch(term),
    queryFn: () => coreApi.searchWeatherLocations(term),
    enabled: searching,
    staleTime: 60_000,
  });

  const chosenId = typeof settingsDraft.locationId === "string" ? settingsDraft.locationId : null;
  const saved = sortWeatherLocations(locations);
  const savedIds = new Set(saved.map((l) => l.id));
  const found: WeatherLocation[] = [];
  for (const place of search.data ?? []) {
    if (!savedIds.has(place.id) && !found.some((f) => f.id === place.id)) found.push(place);
  }
  const running = searching && search.isFetching;
  const nothingFound = searching && !running && found.length === 0;

  const choose = (location: WeatherLocation) => {
    updateSettingsDraft({ locationId: location.id });
    setText(location.label);
    setOpen(false);
  };
  const entry = (location: WeatherLocation) => (
    <li key={location.id}>
      <button
        type="button"
        data-testid={`widget-setting-weather-location-${location.id}`}
        onClick={() => choose(location)}
        className={mergeClasses(
          "flex min-h-11 w-full cursor-pointer items-center rounded-lg px-3 text-left text-base hover:bg-slate-100",
          location.id === chosenId ? "bg-slate-900 font-bold text-white hover:bg-slate-800" : "text-slate-900",
        )}
      >
        {location.label}
        {location.admin1 && location.admin1 !== location.label && (
          <span className={location.id === chosenId ? "ml-2 text-slate-300" : "ml-2 text-slate-500"}>
            {location.admin1}
            {location.countryCode ? `, ${location.countryCode}` : ""}
          </span>
        )}
      </button>
    </li>
  );

  return (
    <LabelledSetting label="Ort">
      {(id) => (
        <>
          <input
            id={id}
            role="combobox"
            aria-expanded={open}
            aria-controls={RESULTS_ID}
            aria-autocomplete="list"
            data-testid="widget-setting-weather-location-search"
            className="min-h-12 w-full rounded-xl border border-slate-300 bg-white px-3 text-lg text-slate-950 focus:border-sky-600 focus:outline-none"
            value={text}
            placeholder={locations.find((l) => l.id === chosenId)?.label ?? "Ort suchen, z.B. Barcelona"}
            onFocus={() => setOpen(true)}
            onChange={(event) => {
              setText(event.target.value);
              setOpen(true);
            }}
          />
          {open && (
            <div id={RESULTS_ID} className="max-h-64 overflow-y-auto rounded-xl border border-slate-200 bg-white p-1">
              <ul className="m-0 flex list-none flex-col gap-1 p-0">{saved.map(entry)}</ul>
              {running && <p className="m-0 px-3 py-2 text-base text-slate-500">Orte werden gesucht...</p>}
              {found.length > 0 && <ul className="m-0 flex list-none flex-col gap-1 p-0">{found.map(entry)}</ul>}
              {nothingFound && <p className="m-0 px-3 py-2 text-base text-slate-500">Kein Ort gefunden.</p>}
            </div>
          )}
          {running && <p className="m-0 text-sm text-slate-500">Orte werden gesucht...</p>}
        </>
      )}
    </LabelledSetting>
  );
}
