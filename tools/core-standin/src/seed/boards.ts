// The demo boards: the widget catalogue, and a published family board and personal boards.
import { randomUUID } from "node:crypto";

import {
  DAILY_ADVICE_DEFAULT,
  type DashboardScope,
  dashboardScopeKey,
  type StoredDashboardLayout,
  type StoredWidget,
  WIDGET_TYPES,
  type WidgetCatalogItem,
  widgetSettingsDefaults,
  type WidgetType,
} from "@pellora/contracts";

import { canteenConnectionId, demoChildren, libraryConnectionId, WEBUNTIS_CONNECTION_ID } from "./integrations";
import type { DemoMember } from "./people";

/** The saved weather place every demo weather widget shows. */
const HOME_LOCATION = "location-home";

/** A board's published layout and, while someone edits it, its draft. */
export interface BoardPair {
  published: StoredDashboardLayout;
  draft: StoredDashboardLayout | null;
}

export interface DemoBoards {
  /** By `dashboardScopeKey`. */
  boards: Record<string, BoardPair>;
}

const position = (h: number, minH = 2) => ({ x: 0, y: 0, w: 12, h, minW: 12, minH });

/** Each type's catalogue entry: its title, its description and its height in rows. */
const CATALOG_ENTRIES: Record<WidgetType, [title: string, description: string, h: number]> = {
  "tasks.today": ["Aufgaben heute", "Die Aufgaben des Tages zum Abhaken.", 3],
  "routines.today": ["Routinen heute", "Morgen- und Abendroutinen Schritt für Schritt.", 3],
  "parent.verifications": ["Bestätigungen", "Erledigtes, das ein Elternteil bestätigen soll.", 5],
  "notes.board": ["Notizen", "Kurze Nachrichten für die ganze Familie.", 6],
  "calendar.agenda": ["Termine", "Die nächsten Termine als Liste.", 6],
  "calendar.view": ["Kalender", "Tag, Woche oder Monat im Überblick.", 10],
  "timetable.view": ["Stundenplan", "Der Stundenplan eines Kindes.", 8],
  "timetable.webuntis": ["WebUntis-Stundenplan", "Stundenplan mit Vertretungen aus WebUntis.", 8],
  "library.loans": ["Bücherei", "Ausgeliehene Bücher und Rückgabetermine.", 5],
  "canteen.pca": ["Mensa", "Reservierungen und Buchungen der Schulkantine.", 5],
  "weather.today-hourly": ["Wetter heute", "Das Wetter der nächsten Stunden.", 7],
  "weather.multi-day": ["Wettervorschau", "Das Wetter der nächsten Tage.", 7],
  "weather.daily-advice": ["Tageshinweise", "Was heute anzuziehen und mitzunehmen ist.", 7],
  "weather.rain-radar": ["Regenradar", "Regen in der Umgebung auf der Karte.", 11],
  "football.matches": ["Fußball", "Spiele und Ergebnisse der Lieblingsligen.", 9],
  "stars.summary": ["Sterne", "Die gesammelten Sterne der Familie.", 4],
};

/** The catalogue, every type in the order of the records. */
export const CATALOG: readonly WidgetCatalogItem[] = WIDGET_TYPES.map((widgetType) => {
  const [title, description, h] = CATALOG_ENTRIES[widgetType];
  return {
    widgetType,
    title,
    description,
    defaultPosition: position(h),
    supportedScopes: ["FAMILY", "USER"] as ("FAMILY" | "USER")[],
    // Every field of the type's record at its default, so that a new widget's settings are whole.
    defaultSettings: widgetSettingsDefaults(widgetType),
  };
});

const now = () => new Date().toISOString();

export function newLayout(
  familyId: string,
  scope: DashboardScope,
  widgets: StoredWidget[],
  status: "PUBLISHED" | "DRAFT",
): StoredDashboardLayout {
  const at = now();
  return {
    id: `layout-${randomUUID()}`,
    familyId,
    scope,
    status,
    version: 1,
    widgets,
    createdAt: at,
    updatedAt: at,
    publishedAt: status === "PUBLISHED" ? at : null,
  };
}

export function widgetFrom(layoutId: string, type: WidgetType, y: number, title?: string): StoredWidget {
  const item = CATALOG.find((c) => c.widgetType === type)!;
  const at = now();
  return {
    id: `widget-${randomUUID()}`,
    layoutId,
    title: title ?? item.title,
    position: { ...item.defaultPosition, y },
    enabled: true,
    status: "READY",
    createdAt: at,
    updatedAt: at,
    widgetType: type,
    settings: { ...item.defaultSettings },
    renderData: null,
  };
}

/**
 * Rows of the demo's fixed-height widgets, so that their demo content fits without a cut line or
 * an empty half (the same at 1920x1080 and 1280x800: the board is one full-width column). The
 * agenda's rows hold its five entries and, above them, the "Termin" row that a parent sees.
 */
const DEMO_HEIGHTS: Partial<Record<WidgetType, number>> = {
  "notes.board": 5,
  "weather.today-hourly": 8,
  "calendar.agenda": 9,
  "weather.rain-radar": 12,
  "football.matches": 10,
  "timetable.view": 14,
  "timetable.webuntis": 16,
};

/** A published layout of `types` stacked from the top, with the settings a family changed. */
function seedBoard(
  familyId: string,
  scope: DashboardScope,
  types: readonly WidgetType[],
  changed: Partial<Record<WidgetType, Record<string, unknown>>> = {},
): BoardPair {
  const layout = newLayout(familyId, scope, [], "PUBLISHED");
  let y = 0;
  for (const type of types) {
    const widget = widgetFrom(layout.id, type, y);
    const h = DEMO_HEIGHTS[type];
    if (h !== undefined) widget.position = { ...widget.position, h };
    Object.assign(widget.settings, changed[type]);
    layout.widgets.push(widget);
    y += widget.position.h;
  }
  return { published: layout, draft: null };
}

export function demoBoards(familyId: string, members: readonly DemoMember[]): DemoBoards {
  const children = demoChildren(members);
  const family: DashboardScope = { type: "FAMILY" };
  const boards: Record<string, BoardPair> = {
    [dashboardScopeKey(family)]: seedBoard(
      familyId,
      family,
      [
        "tasks.today",
        "routines.today",
        "notes.board",
        "weather.today-hourly",
        "calendar.agenda",
        "weather.multi-day",
        "weather.daily-advice",
        "weather.rain-radar",
        "football.matches",
        "stars.summary",
        "timetable.view",
        "library.loans",
        "canteen.pca",
        "timetable.webuntis",
        "calendar.view",
      ],
      {
        // The children pin notes on the family board without signing in.
        "notes.board": { allowAnonymous: true },
        "weather.today-hourly": { locationId: HOME_LOCATION },
        "weather.multi-day": { locationId: HOME_LOCATION },
        // The demo's daily advice also shows the day's weather warning.
        "weather.daily-advice": { locationId: HOME_LOCATION, visibleAdvice: [...DAILY_ADVICE_DEFAULT, "warnings"] },
        "weather.rain-radar": { locationId: HOME_LOCATION },
        "library.loans": { accountIds: children.map((c) => libraryConnectionId(c.id)) },
        "canteen.pca": { integrationIds: children.map((c) => canteenConnectionId(c.id)) },
        "timetable.webuntis": { connectionId: WEBUNTIS_CONNECTION_ID },
      },
    ),
  };
  for (const { user } of members) {
    const scope: DashboardScope = { type: "USER", userId: user.id };
    const types: WidgetType[] =
      user.role === "CHILD"
        ? ["tasks.today", "routines.today", "stars.summary", "timetable.view", "library.loans", "canteen.pca"]
        : ["parent.verifications", "tasks.today", "calendar.agenda", "calendar.view"];
    // A child's own board shows the child's own library card and canteen account.
    const own = children.some((c) => c.id === user.id);
    boards[dashboardScopeKey(scope)] = seedBoard(
      familyId,
      scope,
      own ? types : types.filter((t) => t !== "library.loans" && t !== "canteen.pca"),
      {
        "library.loans": { accountIds: [libraryConnectionId(user.id)] },
        "canteen.pca": { integrationIds: [canteenConnectionId(user.id)] },
      },
    );
  }
  return { boards };
}
