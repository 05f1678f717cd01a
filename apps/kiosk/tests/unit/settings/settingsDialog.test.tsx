import type { Profile, Widget } from "@pellora/contracts";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, configure, fireEvent, render, renderHook, screen } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { coreApi } from "../../../src/api/core";
import { useKioskSessionStore } from "../../../src/features/auth/kioskSession";
import { WidgetSettingsDialog } from "../../../src/features/board/WidgetSettingsDialog";
import { useWidgetSettingsData } from "../../../src/features/widgets/settings/settingsData";

configure({ asyncUtilTimeout: 5000 });
afterEach(cleanup);
beforeEach(() => useKioskSessionStore.getState().setSession(null, null, null));

const widget = (widgetType: string, settings: Record<string, unknown> = {}, title = "Widget"): Widget =>
  ({
    id: "w1",
    layoutId: "l1",
    title,
    position: { x: 0, y: 0, w: 12, h: 4, minW: 12, minH: 2 },
    enabled: true,
    status: "READY",
    createdAt: "",
    updatedAt: "",
    widgetType,
    settings,
    renderData: null,
  }) as Widget;

const person = (id: string, displayName: string): Profile => ({
  id,
  displayName,
  role: "CHILD",
  avatar: null,
  color: null,
  active: true,
  starTotal: 0,
});
const USERS = [person("a", "Anna"), person("b", "Ben"), person("c", "Mia")];

function dialog(w: Widget, onChange = vi.fn()) {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const element = (current: Widget): ReactElement => (
    <QueryClientProvider client={queryClient}>
      <WidgetSettingsDialog
        widget={current}
        locations={[]}
        calendars={[]}
        timetables={[]}
        users={USERS}
        onChange={onChange}
        onClose={() => undefined}
      />
    </QueryClientProvider>
  );
  const view = render(element(w));
  return { ...view, onChange, rerenderWith: (next: Widget) => view.rerender(element(next)) };
}

const byTestId = (id: string) => screen.getByTestId(id) as HTMLInputElement;
const save = () => screen.getByTestId("widget-settings-save-button") as HTMLButtonElement;

describe("the settings dialog", () => {
  it("fails outside a provider", () => {
    expect(() => renderHook(() => useWidgetSettingsData())).toThrow("WidgetSettingsDataProvider is missing");
  });

  it("refuses a blank title and saves a trimmed one with the draft", async () => {
    const { onChange } = dialog(widget("tasks.today", { showCompleted: true }));
    await screen.findByTestId("widget-setting-show-completed");
    fireEvent.change(byTestId("widget-settings-title-input"), { target: { value: "   " } });
    expect(screen.getByTestId("widget-settings-error").textContent).toBe("Bitte einen Namen eingeben.");
    expect(save().disabled).toBe(true);
    fireEvent.change(byTestId("widget-settings-title-input"), { target: { value: "  Heute  " } });
    fireEvent.click(byTestId("widget-setting-show-completed"));
    fireEvent.click(save());
    expect(onChange).toHaveBeenCalledWith({ title: "Heute", settings: { showCompleted: false } });
  });

  it("drops unsaved edits when the board brings a new version of the widget", async () => {
    const view = dialog(widget("notes.board", { placeholder: "Alt" }));
    const placeholder = await screen.findByTestId("widget-setting-note-placeholder");
    fireEvent.change(placeholder, { target: { value: "Entwurf" } });
    view.rerenderWith(widget("notes.board", { placeholder: "Neu vom Core" }));
    expect(byTestId("widget-setting-note-placeholder").value).toBe("Neu vom Core");
  });

  it("stars: turning one person off keeps the others, on again means everybody", async () => {
    const { onChange } = dialog(widget("stars.summary", { personIds: [] }));
    fireEvent.click(await screen.findByTestId("widget-setting-stars-person-b"));
    expect(byTestId("widget-setting-stars-all-people").checked).toBe(false);
    fireEvent.click(byTestId("widget-setting-stars-person-b"));
    expect(byTestId("widget-setting-stars-all-people").checked).toBe(true);
    fireEvent.click(byTestId("widget-setting-stars-person-c"));
    fireEvent.click(save());
    expect(onChange.mock.calls[0]![0].settings.personIds).toEqual(["a", "b"]);
  });

  it("football: the last league stays; leagues and days show only while their switch is off", async () => {
    const { onChange } = dialog(widget("football.matches", { leagueIds: [2], showLeagueFilter: false }));
    const last = await screen.findByTestId("widget-setting-football-league-2");
    expect(screen.queryByTestId("widget-setting-football-visible-date-TODAY")).toBeNull();
    fireEvent.click(last);
    expect((last as HTMLInputElement).checked).toBe(true);
    fireEvent.click(byTestId("widget-setting-football-league-78"));
    fireEvent.click(save());
    expect(onChange.mock.calls[0]![0].settings.leagueIds).toEqual([2, 78]);
  });

  it("library: turning the overview off also turns expandable off and hides it; no account blocks saving", async () => {
    const { onChange } = dialog(widget("library.loans", { accountIds: ["x"], expandable: true }));
    await screen.findByTestId("widget-setting-library-expandable");
    // No session: the hint instead of any account.
    expect(screen.getByTestId("widget-setting-library-hint").textContent).toContain("LMSCloud-Verbindung anlegen");
    fireEvent.click(byTestId("widget-setting-library-show-overview"));
    expect(screen.queryByTestId("widget-setting-library-expandable")).toBeNull();
    fireEvent.click(save());
    expect(onChange.mock.calls[0]![0].settings).toMatchObject({ showOverview: false, expandable: false });

    cleanup();
    dialog(widget("library.loans", {}));
    await screen.findByTestId("widget-setting-library-hint");
    expect(screen.getByTestId("widget-settings-error").textContent).toBe(
      "Bitte mindestens einen LMSCloud-Ausweis auswählen.",
    );
  });

  it("canteen: lists the session's connections and names both modes off", async () => {
    useKioskSessionStore.getState().setSession("token-anna", "user-anna", "PARENT");
    vi.spyOn(coreApi, "listIntegrations").mockResolvedValue([
      {
        id: "k1",
        type: "pca_kantine",
        name: "Mensa",
        status: "OK",
        lastFetchedAt: null,
        lastError: null,
        widgetUsageCount: 0,
        createdAt: "",
        updatedAt: "",
        schoolNumber: null,
        portalUrl: null,
        clientId: 4711,
        username: "anna",
        hasPassword: true,
      },
    ]);
    const { onChange } = dialog(widget("canteen.pca", {}));
    const account = await screen.findByTestId("widget-setting-pca-canteen-account-k1");
    expect(account.closest("label")!.textContent).toBe("Mensaanna · Client-ID 4711");
    expect(screen.queryByTestId("widget-setting-pca-canteen-hint")).toBeNull();
    expect(coreApi.listIntegrations).toHaveBeenCalledWith("token-anna");
    fireEvent.click(account);
    fireEvent.click(byTestId("widget-setting-pca-canteen-show-reservations"));
    fireEvent.click(byTestId("widget-setting-pca-canteen-show-bookings"));
    expect(screen.getByTestId("widget-setting-pca-canteen-mode-error")).toBeTruthy();
    expect(save().disabled).toBe(true);
    fireEvent.click(byTestId("widget-setting-pca-canteen-show-bookings"));
    fireEvent.click(save());
    expect(onChange.mock.calls[0]![0].settings).toEqual({
      integrationIds: ["k1"],
      showReservations: false,
      showBookings: true,
    });
  });

  it("daily advice: an ARS typed with spaces is offered and stored as the district key", async () => {
    vi.spyOn(coreApi, "listWeatherPollenRegions").mockResolvedValue([]);
    vi.spyOn(coreApi, "searchWeatherWarningRegions").mockResolvedValue([]);
    const { onChange } = dialog(widget("weather.daily-advice", {}));
    const search = await screen.findByTestId("widget-setting-daily-advice-warning-region-search");
    fireEvent.change(search, { target: { value: "1234" } });
    expect(screen.queryByTestId("widget-setting-daily-advice-warning-region-apply")).toBeNull();
    fireEvent.change(search, { target: { value: "0916 2000" } });
    fireEvent.click(screen.getByText("ARS 091620000000 übernehmen"));
    fireEvent.click(byTestId("widget-setting-daily-advice-visible-pollen"));
    fireEvent.click(save());
    expect(onChange.mock.calls[0]![0].settings).toEqual({
      ninaArs: "091620000000",
      visibleAdvice: ["rain", "umbrella", "uv", "airQuality", "sunset", "pollen"],
    });
  });

  it.each([
    ["weather.today-hourly", {}, []],
    ["weather.multi-day", {}, []],
    ["weather.today-hourly", { fields: ["wind", "cloudCover"] }, ["wind", "cloudCover"]],
  ])("weather: %s with %j ticks %j, and ticking starts from those", async (type, settings, ticked) => {
    const { onChange } = dialog(widget(type, settings));
    await screen.findByTestId("widget-setting-weather-field-temperature");
    const checked = screen
      .getAllByRole("checkbox")
      .filter((box) => (box as HTMLInputElement).checked)
      .map((box) => box.getAttribute("data-testid")!.replace("widget-setting-weather-field-", ""));
    expect(checked).toEqual(ticked);
    fireEvent.click(byTestId("widget-setting-weather-field-rain"));
    fireEvent.click(save());
    expect(onChange.mock.calls[0]![0].settings.fields).toEqual([...ticked, "rain"]);
  });

  it("calendars: the agenda offers only periods it can save, the view none; fields no record knows are not saved", async () => {
    const { onChange } = dialog(widget("calendar.agenda", { days: 3, retired: true }));
    const days = (await screen.findByTestId("widget-setting-calendar-days")) as unknown as HTMLSelectElement;
    expect([...days.options].map((o) => [o.value, o.text])).toEqual([
      ["1", "1 Tag"],
      ["3", "3 Tage"],
      ["7", "7 Tage"],
    ]);
    fireEvent.change(days, { target: { value: "7" } });
    expect(screen.queryByTestId("widget-settings-error")).toBeNull();
    fireEvent.click(save());
    expect(onChange.mock.calls[0]![0].settings).toEqual({ days: 7 });

    cleanup();
    dialog(widget("calendar.view", {}));
    await screen.findByTestId("widget-setting-calendar-all");
    expect(screen.queryByTestId("widget-setting-calendar-days")).toBeNull();
  });
});
