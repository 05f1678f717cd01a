import { RADAR_ATTRIBUTION } from "@pellora/contracts";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { baseTileUrl } from "../../../src/features/widgets/weather.rain-radar/baseTiles";
import {
  forecastBars,
  initialFrameIndex,
  nextFrame,
  overlayFrames,
  shownTimeText,
  tickMarks,
} from "../../../src/features/widgets/weather.rain-radar/radarRules";
import { RainRadarWidget } from "../../../src/features/widgets/weather.rain-radar/RainRadarWidget";
import { location, widgetOf } from "./widgetFixtures";

// The map itself needs a real browser; here it only reports what it was asked to show.
vi.mock("../../../src/features/widgets/weather.rain-radar/RadarMap", () => ({
  RadarMap: (props: { time: string | null; zoom: number; opacity: number; tileUrl: string | null }) => (
    <div
      data-testid="map"
      data-time={props.time ?? ""}
      data-zoom={props.zoom}
      data-opacity={props.opacity}
      data-tiles={props.tileUrl ?? ""}
    />
  ),
}));

const everyMinutes = (count: number, minutes: number, start = Date.parse("2026-12-14T08:00:00Z")) =>
  Array.from({ length: count }, (_, i) => new Date(start + i * minutes * 60_000).toISOString());

describe("radar frames", () => {
  it.each([
    [["a", "b", "c"], "b", 1],
    [["a", "b", "c"], "z", 2],
    [["a", "b", "c"], null, 2],
    [[], "a", 0],
  ])("frames %j with default %s start at %i", (times, defaultTime, index) =>
    expect(initialFrameIndex(times, defaultTime)).toBe(index),
  );

  it.each([
    ["every frame while one of them is shown", ["a", "b", "c"], "b", ["a", "b", "c"]],
    ["the shown time alone when it is no frame", ["a", "b"], "z", ["z"]],
    ["the default time alone without frames", [], "a", ["a"]],
    ["one overlay without any time", [], null, [null]],
  ])("keeps on the map %s", (_name, times, time, overlays) => expect(overlayFrames(times, time)).toEqual(overlays));

  it("wraps from the last frame to the first and stays put with one frame", () => {
    expect(nextFrame(2, 3)).toBe(0);
    expect(nextFrame(0, 3)).toBe(1);
    expect(nextFrame(0, 1)).toBe(0);
  });

  it.each([
    [
      "five-minute frames over two hours: now and +2h",
      everyMinutes(25, 5),
      [
        [0, "jetzt"],
        [24, "+2h"],
      ],
    ],
    [
      "hourly frames over twelve hours",
      everyMinutes(13, 60),
      [
        [0, "jetzt"],
        [2, "+2h"],
        [4, "+4h"],
        [6, "+6h"],
        [8, "+8h"],
        [10, "+10h"],
        [12, "+12h"],
      ],
    ],
    ["one frame: none", everyMinutes(1, 5), []],
    ["a first frame that is no time: none", ["später", ...everyMinutes(3, 60)], []],
  ])("tick marks, %s", (_name, times, marks) => expect(tickMarks(times).map((m) => [m.index, m.label])).toEqual(marks));

  it("takes the earlier frame on a tie", () => {
    // +2h lies exactly between the frames at +1h and +3h.
    const times = everyMinutes(1, 60).concat(
      [1, 3].map((h) => new Date(Date.parse("2026-12-14T08:00:00Z") + h * 3_600_000).toISOString()),
    );
    expect(tickMarks(times).map((m) => m.index)).toEqual([0, 1, 2]);
  });

  it("shows a text that is no time unchanged, and says when there is none", () => {
    expect(shownTimeText("bald")).toBe("bald");
    expect(shownTimeText(null)).toBe("Keine Zeitreihe verfügbar");
  });
});

describe("forecast bars", () => {
  const entry = (time: string, rain: number | null, precipitation: number | null = null, p: number | null = 50) => ({
    time,
    rain,
    precipitation,
    precipitationProbability: p,
  });

  it("keeps every bar at least 6 px when nothing falls", () => {
    const bars = forecastBars([entry("2026-12-14T09:00", 0), entry("2026-12-14T09:15", null, null, null)]);
    expect(bars.map((b) => b.heightPx)).toEqual([6, 6]);
    expect(bars.map((b) => b.probability)).toEqual(["50%", ""]);
  });

  it("scales to the largest value and titles each bar with its time and amount", () => {
    const bars = forecastBars([
      entry("2026-12-14T09:00", 2),
      entry("2026-12-14T09:15", null, 0.5),
      entry("2026-12-14T09:30", 0.1),
    ]);
    expect(bars.map((b) => b.heightPx)).toEqual([64, 16, 6]);
    expect(bars[1]!.title).toBe("09:15: 0,5 mm");
  });

  it("labels entries 0, 3, 6, 9 and 11 of twelve", () => {
    const times = Array.from({ length: 12 }, (_, i) => `2026-12-14T${String(9 + i).padStart(2, "0")}:00`);
    const labelled = forecastBars(times.map((t) => entry(t, 1)))
      .map((b, i) => (b.axisLabel ? i : -1))
      .filter((i) => i >= 0);
    expect(labelled).toEqual([0, 3, 6, 9, 11]);
  });
});

describe("RainRadarWidget", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  const radar = (times: string[], defaultTime: string | null = null, extra: Record<string, unknown> = {}) => ({
    location,
    generatedAt: "2026-12-14T08:00:00Z",
    wmsUrl: "http://127.0.0.1:9/maps/radar/wms",
    layer: "Niederschlagsradar",
    times,
    defaultTime,
    legendUrl: null,
    forecast: [],
    attribution: RADAR_ATTRIBUTION,
    ...extra,
  });
  const slider = () => screen.getByRole("slider", { name: "Radar-Zeit" }) as HTMLInputElement;
  /** The map, once its lazily loaded module has arrived. */
  const shownMap = async () => {
    await act(async () => {
      await vi.dynamicImportSettled();
    });
    return screen.getByTestId("map");
  };
  const mapTime = async () => (await shownMap()).getAttribute("data-time");

  it("plays a frame every 900 ms from the default frame, wrapping, until paused", async () => {
    const times = everyMinutes(4, 5);
    render(<RainRadarWidget widget={widgetOf("weather.rain-radar", radar(times, times[2]!))} />);
    expect(await mapTime()).toBe(times[2]);
    act(() => vi.advanceTimersByTime(900));
    expect(slider().value).toBe("3");
    act(() => vi.advanceTimersByTime(900));
    expect(slider().value).toBe("0");
    expect(await mapTime()).toBe(times[0]);
    fireEvent.click(screen.getByRole("button", { name: "Pausieren" }));
    act(() => vi.advanceTimersByTime(5000));
    expect(slider().value).toBe("0");
    fireEvent.click(screen.getByRole("button", { name: "Vor" }));
    expect(slider().value).toBe("1");
    fireEvent.click(screen.getByRole("button", { name: "Zurück" }));
    fireEvent.click(screen.getByRole("button", { name: "Zurück" }));
    expect(slider().value).toBe("0");
  });

  it("stops while the page is hidden and goes on when it shows again", () => {
    const times = everyMinutes(3, 5);
    render(<RainRadarWidget widget={widgetOf("weather.rain-radar", radar(times, times[0]!))} />);
    const hidden = vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    act(() => vi.advanceTimersByTime(3000));
    expect(slider().value).toBe("0");
    hidden.mockReturnValue("visible");
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    act(() => vi.advanceTimersByTime(900));
    expect(slider().value).toBe("1");
  });

  it("pauses when the slider is pressed and moves to where it is dragged", () => {
    render(<RainRadarWidget widget={widgetOf("weather.rain-radar", radar(everyMinutes(5, 5)))} />);
    expect(slider().value).toBe("4");
    fireEvent.pointerDown(slider());
    fireEvent.change(slider(), { target: { value: "1" } });
    act(() => vi.advanceTimersByTime(3000));
    expect(slider().value).toBe("1");
    expect(screen.getByRole("button", { name: "Abspielen" })).toBeTruthy();
  });

  it("with autoPlay off starts paused; the map takes zoom and opacity from the settings", async () => {
    const times = everyMinutes(3, 5);
    render(
      <RainRadarWidget
        widget={widgetOf("weather.rain-radar", radar(times), { autoPlay: false, zoom: 11, opacity: 0.5 })}
      />,
    );
    act(() => vi.advanceTimersByTime(3000));
    expect(slider().value).toBe("2");
    const map = await shownMap();
    expect([map.getAttribute("data-zoom"), map.getAttribute("data-opacity")]).toEqual(["11", "0.5"]);
  });

  it("with one frame: no timer, controls disabled, no tick marks", () => {
    render(<RainRadarWidget widget={widgetOf("weather.rain-radar", radar(everyMinutes(1, 5)))} />);
    for (const name of ["Zurück", "Pausieren", "Vor"])
      expect((screen.getByRole("button", { name }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByText("jetzt")).toBeNull();
  });

  it("without frames shows the amber notice and the overlay at the default time", async () => {
    render(<RainRadarWidget widget={widgetOf("weather.rain-radar", radar([], "2026-12-14T08:00:00Z"))} />);
    expect(
      screen.getByText("DWD-Zeitreihe gerade nicht erreichbar. Aktueller WMS-Layer wird ohne Animation geladen."),
    ).toBeTruthy();
    expect(slider().disabled).toBe(true);
    expect(await mapTime()).toBe("2026-12-14T08:00:00Z");
  });

  it("waits for render data and a location", () => {
    const { rerender } = render(<RainRadarWidget widget={widgetOf("weather.rain-radar", null)} />);
    expect(screen.getByText("Regenradar wird geladen.")).toBeTruthy();
    rerender(<RainRadarWidget widget={widgetOf("weather.rain-radar", radar([], null, { location: null }))} />);
    expect(screen.getByText("Regenradar wird geladen.")).toBeTruthy();
  });

  it("draws the base map from the front end's own tile setting, on the core's host for a path", async () => {
    render(<RainRadarWidget widget={widgetOf("weather.rain-radar", radar(everyMinutes(2, 5)))} />);
    const map = await shownMap();
    // This build's setting (.env) names the stand-in's demo tiles by path; the core here is the default.
    expect(map.dataset.tiles).toBe("http://127.0.0.1:4317/maps/tiles/{z}/{x}/{y}.png");
  });

  it.each([
    ["a path, on the core's host", "/tiles/{z}/{x}/{y}.png", "http://127.0.0.1:4000/tiles/{z}/{x}/{y}.png"],
    [
      "an https server as it is",
      "https://tiles.example.org/{z}/{x}/{y}.png",
      "https://tiles.example.org/{z}/{x}/{y}.png",
    ],
    ["blanks around are dropped", "  https://t.example/{z}/{x}/{y}.png ", "https://t.example/{z}/{x}/{y}.png"],
    ["no setting: the radar alone", null, null],
    ["an empty setting", "", null],
    ["without the z/x/y places", "https://tiles.example.org/map.png", null],
    ["another scheme", "file:///etc/{z}/{x}/{y}.png", null],
    ["a javascript: address", "javascript:alert('{z}{x}{y}')", null],
    ["a path of another host", "//evil.example/{z}/{x}/{y}.png", null],
    ["a relative path", "tiles/{z}/{x}/{y}.png", null],
  ])("baseTileUrl: %s", (_name, setting, expected) => {
    expect(baseTileUrl(setting, "http://127.0.0.1:4000/api/v1")).toBe(expected);
  });

  it("shows the offline state instead of the map without a network", () => {
    vi.spyOn(navigator, "onLine", "get").mockReturnValue(false);
    render(<RainRadarWidget widget={widgetOf("weather.rain-radar", radar(everyMinutes(2, 5)))} />);
    expect(screen.getByTestId("rain-radar-offline").textContent).toContain("Keine Verbindung zum Netz.");
    expect(screen.queryByTestId("map")).toBeNull();
  });

  it("goes back to the default frame when new frames arrive, keeping the play state", () => {
    const times = everyMinutes(4, 5);
    const widget = widgetOf("weather.rain-radar", radar(times, times[1]!));
    const { rerender } = render(<RainRadarWidget widget={widget} />);
    fireEvent.click(screen.getByRole("button", { name: "Vor" }));
    expect(slider().value).toBe("2");
    // The same frames again: nothing changes.
    rerender(<RainRadarWidget widget={widgetOf("weather.rain-radar", radar(times, times[1]!))} />);
    expect(slider().value).toBe("2");
    const later = everyMinutes(4, 5, Date.parse("2026-12-14T08:05:00Z"));
    rerender(<RainRadarWidget widget={widgetOf("weather.rain-radar", radar(later, later[3]!))} />);
    expect(slider().value).toBe("3");
    expect(screen.getByRole("button", { name: "Abspielen" })).toBeTruthy();
  });
});
