// The home page's rules: the start-up time limit, the connection line, the order of the tiles,
// and the clock's formats for the family's zone and language.
import type { HealthStatus, Profile } from "@pellora/contracts";

import { isTimeZone } from "../../lib/dates";
import { zonedFormat } from "../../lib/zonedTime";

export const STARTUP_TIMEOUT = "STARTUP_TIMEOUT";
export const DEFAULT_ZONE = "Europe/Berlin";
export const DEFAULT_LOCALE = "de-DE";

/** The request's outcome, unless `ms` pass first: then an error "STARTUP_TIMEOUT". The timer never outlives the race. */
export function withStartupTimeout<T>(request: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(STARTUP_TIMEOUT)), ms);
  });
  return Promise.race([request, limit]).finally(() => clearTimeout(timer));
}

/** The connection line of the status button and the set-up form. */
export function describeConnectivity(
  connectivity: HealthStatus["sync"]["connectivity"] | undefined,
  pendingSyncCount: number | undefined,
  failed: boolean,
): string {
  if (failed) return "Core nicht erreichbar";
  if (connectivity === "OFFLINE") return "Offline";
  if (connectivity === "DEGRADED") return "Synchronisierung gestört";
  if ((pendingSyncCount ?? 0) > 0) return "Synchronisierung ausstehend";
  return "Core verbunden";
}

const byName = new Intl.Collator("de-DE", { sensitivity: "base" });

/** The tiles' order: by display name for German, case and accents ignored. */
export function sortProfiles<T extends Pick<Profile, "displayName">>(profiles: readonly T[]): T[] {
  return [...profiles].sort((a, b) => byName.compare(a.displayName, b.displayName));
}

function usableLocale(locale: string | undefined): string {
  if (!locale) return DEFAULT_LOCALE;
  try {
    return Intl.DateTimeFormat.supportedLocalesOf([locale]).length > 0 ? locale : DEFAULT_LOCALE;
  } catch {
    return DEFAULT_LOCALE;
  }
}

export interface FamilyClock {
  zone: string;
  locale: string;
  time: Intl.DateTimeFormat;
  date: Intl.DateTimeFormat;
}

/** The clock's formats for the family; a zone or language the browser does not know falls back to Berlin and German. */
export function familyClock(zone: string | undefined, locale: string | undefined): FamilyClock {
  const z = zone && isTimeZone(zone) ? zone : DEFAULT_ZONE;
  const l = usableLocale(locale);
  return {
    zone: z,
    locale: l,
    time: new Intl.DateTimeFormat(l, { hour: "2-digit", minute: "2-digit", hourCycle: "h23", timeZone: z }),
    date: new Intl.DateTimeFormat(l, { weekday: "long", day: "2-digit", month: "long", year: "numeric", timeZone: z }),
  };
}

const syncFormat = zonedFormat({
  day: "2-digit",
  month: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
});

export interface StatusRow {
  key: "core" | "database" | "sync" | "camera";
  label: string;
  value: string;
  fine: boolean;
}

/** The four rows of the system panel. */
export function statusRows(health: HealthStatus | undefined, failed: boolean): StatusRow[] {
  let syncValue = "Noch nicht verfügbar";
  if (health?.timestamp !== undefined) {
    const at = new Date(health.timestamp);
    syncValue = Number.isNaN(at.getTime()) ? "Unbekannt" : syncFormat.format(at);
  }
  const vision = health?.vision;
  let camera = "Vision nicht verbunden";
  if (failed) camera = "Unbekannt";
  else if (vision?.serviceConnected)
    camera = vision.cameraConnected ? "Kamera verbunden" : "Vision verbunden, Kamera aus";
  return [
    {
      key: "core",
      label: "Core",
      value: failed ? "Nicht erreichbar" : (health?.status ?? "Unbekannt"),
      fine: !failed && health?.status === "READY",
    },
    {
      key: "database",
      label: "Datenbank",
      value: health?.database.status ?? "Unbekannt",
      fine: health?.database.status === "OK",
    },
    { key: "sync", label: "Letzter Sync", value: syncValue, fine: !failed },
    { key: "camera", label: "Kamera", value: camera, fine: vision?.cameraConnected === true },
  ];
}
