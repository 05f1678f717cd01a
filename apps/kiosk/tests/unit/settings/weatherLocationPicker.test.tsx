import type { WeatherLocation } from "@pellora/contracts";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, configure, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { coreApi } from "../../../src/api/core";
import { WidgetSettingsDataProvider } from "../../../src/features/widgets/settings/settingsData";
import { WeatherLocationPicker } from "../../../src/features/widgets/settings/WeatherLocationPicker";

configure({ asyncUtilTimeout: 5000 });
afterEach(cleanup);

const place = (id: string, label: string): WeatherLocation => ({
  id,
  familyId: "f",
  label,
  latitude: 0,
  longitude: 0,
  timezone: "Europe/Berlin",
  countryCode: null,
  admin1: null,
  createdAt: "",
  updatedAt: "",
});
const SAVED = [place("s-a", "Aachen"), place("s-home", "Zuhause")];

function picker(locationId: string | null = null) {
  const update = vi.fn();
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <WidgetSettingsDataProvider value={{ locations: SAVED, calendars: [], timetables: [], users: [] }}>
        <WeatherLocationPicker settingsDraft={{ locationId }} updateSettingsDraft={update} />
      </WidgetSettingsDataProvider>
    </QueryClientProvider>,
  );
  return { update, input: screen.getByRole("combobox") as HTMLInputElement };
}

const entries = () =>
  screen.queryAllByTestId(/^widget-setting-weather-location-(?!search)/).map((e) => e.getAttribute("data-testid"));

describe("the weather place picker", () => {
  it("lists the saved places with Zuhause first, and found ones once, after them", async () => {
    const search = vi
      .spyOn(coreApi, "searchWeatherLocations")
      .mockResolvedValue([place("p-1", "Aalen"), place("s-a", "Aachen"), place("p-1", "Aalen"), place("p-2", "Aarau")]);
    const { input, update } = picker("s-a");
    expect(input.placeholder).toBe("Aachen");
    fireEvent.focus(input);
    expect(input.getAttribute("aria-expanded")).toBe("true");
    expect(entries()).toEqual(["widget-setting-weather-location-s-home", "widget-setting-weather-location-s-a"]);
    fireEvent.change(input, { target: { value: " Aa " } });
    await screen.findByTestId("widget-setting-weather-location-p-2");
    expect(search).toHaveBeenCalledWith("Aa");
    expect(entries()).toEqual([
      "widget-setting-weather-location-s-home",
      "widget-setting-weather-location-s-a",
      "widget-setting-weather-location-p-1",
      "widget-setting-weather-location-p-2",
    ]);
    fireEvent.click(screen.getByTestId("widget-setting-weather-location-p-2"));
    expect(update).toHaveBeenCalledWith({ locationId: "p-2" });
    expect(input.value).toBe("Aarau");
    expect(input.getAttribute("aria-expanded")).toBe("false");
  });

  it("one character starts no search and says nothing; a failed search finds no place", async () => {
    const search = vi.spyOn(coreApi, "searchWeatherLocations").mockRejectedValue(new Error("weg"));
    const { input } = picker();
    expect(input.placeholder).toBe("Ort suchen, z.B. Barcelona");
    fireEvent.change(input, { target: { value: "B" } });
    await new Promise((resolve) => setTimeout(resolve, 500));
    expect(search).not.toHaveBeenCalled();
    expect(screen.queryByText("Kein Ort gefunden.")).toBeNull();
    fireEvent.change(input, { target: { value: "Bx" } });
    await screen.findByText("Kein Ort gefunden.");
  });
});
