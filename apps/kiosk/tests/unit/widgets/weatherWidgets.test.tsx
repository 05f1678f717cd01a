import { WEATHER_ATTRIBUTION } from "@pellora/contracts";
import { cleanup, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";

import {
  conditionIconKind,
  dayLabel,
  precipitationAmount,
  visibilityText,
  wholeValue,
} from "../../../src/features/widgets/weather/weatherFormat";
import {
  WeatherDailyAdviceWidget,
  WeatherForecastWidget,
  WeatherTodayWidget,
} from "../../../src/features/widgets/weather/WeatherWidgets";
import { condition, hour, location, weatherData, widgetOf } from "./widgetFixtures";

afterEach(cleanup);

describe("weather number formats", () => {
  it.each([
    [12.5, "13"],
    [-0.4, "0"],
    [null, "-"],
    [Number.NaN, "-"],
  ])("whole value of %s is %s", (value, text) => expect(wholeValue(value)).toBe(text));

  it.each([
    [0.25, "0,3"],
    [0, "0"],
    [3.6, "4"],
    [0.04, "0"],
    [null, "-"],
  ])("precipitation of %s is %s", (value, text) => expect(precipitationAmount(value)).toBe(text));

  it.each([
    [999, "999 m"],
    [1000, "1 km"],
    [15550, "15.6 km"],
    [24140, "24.1 km"],
    [10000, "10 km"],
    [null, "-"],
  ])("visibility of %s is %s", (value, text) => expect(visibilityText(value)).toBe(text));

  it("writes a day as short weekday with day and month, read at local noon", () => {
    expect(dayLabel("2026-12-14")).toBe("Mo., 14.12.");
  });
});

describe("condition icons", () => {
  it.each([
    ["thunderstorm-rain", "lightning"],
    ["snow-showers", "snow"],
    ["drizzle-light", "rain"],
    ["rain-showers-slight", "rain"],
    ["fog", "fog"],
    ["clear", "sun"],
    ["clear-night", "cloud"],
    ["mainly-clear", "sun-cloud"],
    ["partly-cloudy", "sun-cloud"],
    ["overcast", "cloud"],
    [undefined, "cloud"],
  ])("%s gets the %s icon", (key, kind) => expect(conditionIconKind(key)).toBe(kind));
});

describe("WeatherTodayWidget", () => {
  it("shows the loading text without render data", () => {
    render(<WeatherTodayWidget widget={widgetOf("weather.today-hourly", null)} />);
    expect(screen.getByText("Wetterdaten werden geladen.")).toBeTruthy();
  });

  it("draws the head and one slot per hour with the default fields", () => {
    render(<WeatherTodayWidget widget={widgetOf("weather.today-hourly", weatherData())} />);
    expect(screen.getByText("5 Grad")).toBeTruthy();
    expect(screen.getByText("Mäßiger Regen")).toBeTruthy();
    const nine = within(screen.getByTestId("weather-hourly-slot-09:00"));
    expect(nine.getByText("13 Grad")).toBeTruthy();
    // `rain` is null: the precipitation stands in.
    expect(nine.getByText("0,3 mm")).toBeTruthy();
    expect(nine.getByText("24.1 km")).toBeTruthy();
    expect(nine.getByText("UV 3")).toBeTruthy();
    expect(nine.getByText("14 km/h")).toBeTruthy();
    expect(nine.queryByText(/% Wolken/)).toBeNull();
    const ten = within(screen.getByTestId("weather-hourly-slot-10:00"));
    expect(ten.getByText("- Grad")).toBeTruthy();
    expect(ten.getByText("4 mm")).toBeTruthy();
    expect(screen.getByText(WEATHER_ATTRIBUTION)).toBeTruthy();
  });

  it("with no fields shows only the time and the icon of each hour", () => {
    render(<WeatherTodayWidget widget={widgetOf("weather.today-hourly", weatherData(), { fields: [] })} />);
    const slot = screen.getByTestId("weather-hourly-slot-09:00");
    expect(slot.textContent).toBe("09:00");
    expect(slot.querySelector("svg")).not.toBeNull();
  });

  it("leaves out probability and UV when null, and shows cloud cover when chosen", () => {
    const data = weatherData({ todayHourly: [hour("2026-12-14T09:00", { uvIndex: null })] });
    render(
      <WeatherTodayWidget
        widget={widgetOf("weather.today-hourly", data, {
          fields: ["precipitationProbability", "uvIndex", "cloudCover", "apparentTemperature"],
        })}
      />,
    );
    expect(screen.getByTestId("weather-hourly-slot-09:00").textContent).toBe("09:00gef. 10 Grad40% Wolken");
  });
});

describe("WeatherForecastWidget", () => {
  const day = (date: string) => ({
    date,
    temperatureMax: 7.6,
    temperatureMin: -0.5,
    apparentTemperatureMax: 5,
    apparentTemperatureMin: -3,
    rainSum: 4.6,
    snowfallSum: 1,
    precipitationSum: 5,
    precipitationProbabilityMax: 80,
    uvIndexMax: 1.2,
    sunrise: null,
    sunset: null,
    daylightDuration: null,
    sunshineDuration: null,
    cloudCoverMean: 90,
    moonPhase: null,
    windSpeedMax: 18,
    windGustsMax: 40,
    condition: condition("rain-showers-slight", "Leichte Regenschauer am Nachmittag"),
  });

  it("draws a card per day with the chosen fields only", () => {
    const data = weatherData({ nextDays: [day("2026-12-14"), day("2026-12-15")] });
    render(<WeatherForecastWidget widget={widgetOf("weather.multi-day", data)} />);
    const card = screen.getByTestId("weather-day-2026-12-14");
    expect(card.textContent).toBe("Mo., 14.12.Leichte Regenschauer am Nachmittag0 / 8 Grad5 mm80%UV 118 km/h");
    expect(within(card).getByText("Leichte Regenschauer am Nachmittag").getAttribute("title")).toBe(
      "Leichte Regenschauer am Nachmittag",
    );
  });

  it("shows nothing for the fields this widget does not draw", () => {
    const data = weatherData({ nextDays: [day("2026-12-14")] });
    render(
      <WeatherForecastWidget
        widget={widgetOf("weather.multi-day", data, { fields: ["snowfall", "visibility", "cloudCover"] })}
      />,
    );
    expect(screen.getByTestId("weather-day-2026-12-14").textContent).toBe(
      "Mo., 14.12.Leichte Regenschauer am Nachmittag",
    );
  });
});

describe("WeatherDailyAdviceWidget", () => {
  const advice = (items: unknown[], withLocation = true) => ({
    location: withLocation ? location : null,
    targetDate: "2026-12-14",
    generatedAt: "2026-12-14T06:00:00Z",
    items,
    sources: ["Open-Meteo", "DWD"],
  });
  const item = (kind: string, severity: string, detail: string | null = null) => ({
    kind,
    title: `Titel ${kind}`,
    detail,
    severity,
    value: "geheim",
    source: "Quelle",
  });

  it("shows the loading text, and the empty text without items", () => {
    const { rerender } = render(<WeatherDailyAdviceWidget widget={widgetOf("weather.daily-advice", null)} />);
    expect(screen.getByText("Tageshinweise werden geladen.")).toBeTruthy();
    rerender(<WeatherDailyAdviceWidget widget={widgetOf("weather.daily-advice", advice([], false))} />);
    expect(screen.getByText("Keine Hinweise für diese Auswahl.")).toBeTruthy();
    // Without a location the head starts with " - ".
    expect(screen.getByText(" - Mo., 14.12.", { normalizer: (t) => t })).toBeTruthy();
  });

  it("colours the cards by severity and keeps value and source to itself", () => {
    const items = [
      item("umbrella", "ALERT", "Bis 4 mm"),
      item("uv", "WATCH"),
      item("pollen", "GOOD"),
      item("warnings", "INFO"),
    ];
    render(<WeatherDailyAdviceWidget widget={widgetOf("weather.daily-advice", advice(items))} />);
    expect(screen.getByText("Musterstadt - Mo., 14.12.")).toBeTruthy();
    const cards = screen.getAllByRole("listitem");
    expect(cards.map((c) => c.className.match(/bg-(\w+)-50/)?.[1])).toEqual(["red", "amber", "emerald", "sky"]);
    expect(screen.getByText("Bis 4 mm")).toBeTruthy();
    expect(screen.queryByText("geheim")).toBeNull();
    expect(screen.getByText("Open-Meteo · DWD")).toBeTruthy();
  });
});
