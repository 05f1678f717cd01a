// The rules of the connection forms: which configuration a form's fields give, whether the save
// button is enabled, how a failure reads in German and what a test result says.
import {
  type CanteenTestResult,
  type Integration,
  IntegrationConfigByType,
  type IntegrationTestResult,
  type IntegrationType,
  type LibraryTestResult,
  type TimetableTestResult,
} from "@pellora/contracts";

import { coreErrorText } from "../../api/errors";
import { formatStamp } from "../../lib/germanFormat";
import { parseMoment } from "../../lib/zonedTime";

export const TYPE_LABELS: Readonly<Record<IntegrationType, string>> = {
  webuntis: "WebUntis",
  lmscloud: "LMSCloud",
  pca_kantine: "PCA Kantine",
};

/** The fields of a form, as typed. Secrets are sent only when not empty. */
export interface WebuntisFields {
  name: string;
  schoolUrl: string;
  school: string;
  username: string;
  password: string;
  mobileKey: string;
  clearMobileKey: boolean;
}
export interface LmscloudFields {
  name: string;
  portalUrl: string;
  login: string;
  password: string;
}
export interface PcaKantineFields {
  name: string;
  schoolNumber: string;
  portalUrl: string;
  clientId: string;
  username: string;
  password: string;
}
export type FieldsOf<T extends IntegrationType> = T extends "webuntis"
  ? WebuntisFields
  : T extends "lmscloud"
    ? LmscloudFields
    : PcaKantineFields;

const withPassword = (password: string) => (password !== "" ? { password } : {});

/** The configuration a form's fields stand for, before checking. */
export function configInput<T extends IntegrationType>(type: T, fields: FieldsOf<T>): Record<string, unknown> {
  switch (type) {
    case "webuntis": {
      const f = fields as WebuntisFields;
      const key = f.mobileKey.trim();
      return {
        name: f.name,
        schoolUrl: f.schoolUrl,
        school: f.school,
        username: f.username,
        ...withPassword(f.password),
        ...(key !== "" ? { mobileKey: f.mobileKey } : f.clearMobileKey ? { clearMobileKey: true } : {}),
      };
    }
    case "lmscloud": {
      const f = fields as LmscloudFields;
      return { name: f.name, portalUrl: f.portalUrl, login: f.login, ...withPassword(f.password) };
    }
    default: {
      const f = fields as PcaKantineFields;
      const clientId = f.clientId.trim();
      return {
        name: f.name,
        schoolNumber: f.schoolNumber,
        portalUrl: f.portalUrl,
        ...(clientId !== "" ? { clientId: Number(clientId) } : {}),
        username: f.username,
        ...withPassword(f.password),
      };
    }
  }
}

export type CheckedConfig = { ok: true; config: Record<string, unknown> } | { ok: false; message: string };

/** The configuration checked and trimmed, or the first failing rule's message. */
export function checkConfig<T extends IntegrationType>(type: T, fields: FieldsOf<T>): CheckedConfig {
  const result = IntegrationConfigByType[type].safeParse(configInput(type, fields));
  if (result.success) return { ok: true, config: result.data as Record<string, unknown> };
  return { ok: false, message: result.error.issues[0]?.message ?? "Die Eingaben sind ungültig." };
}

/** Whether "Speichern und Prüfen" may be pressed: the type's required fields are filled. */
export function isComplete<T extends IntegrationType>(type: T, fields: FieldsOf<T>, existing: boolean): boolean {
  const filled = (text: string) => text.trim() !== "";
  switch (type) {
    case "webuntis": {
      const f = fields as WebuntisFields;
      return (
        filled(f.name) &&
        f.schoolUrl.trim().length >= 3 &&
        filled(f.school) &&
        filled(f.username) &&
        (existing || f.password !== "" || filled(f.mobileKey))
      );
    }
    case "lmscloud": {
      const f = fields as LmscloudFields;
      return filled(f.name) && f.portalUrl.trim().length >= 3 && filled(f.login) && (existing || f.password !== "");
    }
    default: {
      const f = fields as PcaKantineFields;
      return (
        filled(f.name) &&
        (filled(f.schoolNumber) || filled(f.portalUrl)) &&
        filled(f.username) &&
        (existing || f.password !== "")
      );
    }
  }
}

const TYPE_CODES: Readonly<Record<IntegrationType, Readonly<Record<string, string>>>> = {
  webuntis: { WEBUNTIS_PASSWORD_REQUIRED: "Ein Passwort oder Mobile-Schlüssel wird benötigt." },
  lmscloud: { LMSCLOUD_PASSWORD_REQUIRED: "Ein Passwort wird benötigt." },
  pca_kantine: {
    PCA_KANTINE_PASSWORD_REQUIRED: "Ein Passwort wird benötigt.",
    PCA_KANTINE_SCHOOL_NUMBER_OR_PORTAL_URL_REQUIRED: "Schul-Nr. oder Portal-URL wird benötigt.",
    PCA_KANTINE_CLIENT_ID_LOOKUP_FAILED: "Client-ID konnte nicht abgefragt werden.",
  },
};

/** A message in German: a known code inside it gives the type's sentence, else the message itself. */
export function translateMessage(type: IntegrationType, message: string): string {
  if (message.includes("INTEGRATION_NAME_TAKEN")) {
    return `Dieser Name ist für ${TYPE_LABELS[type]} bereits vergeben - bitte einen anderen wählen.`;
  }
  for (const [code, text] of Object.entries(TYPE_CODES[type])) if (message.includes(code)) return text;
  return message;
}

/** The form error for a failure of any step: a known code in its message in German, else the failure's line. */
export function formErrorText(type: IntegrationType, error: unknown): string {
  const message = error instanceof Error ? error.message : "";
  const translated = translateMessage(type, message);
  return translated !== message ? translated : coreErrorText(error, "Speichern fehlgeschlagen.");
}

export const FALLBACK_CODES: Readonly<Record<IntegrationType, string>> = {
  webuntis: "WEBUNTIS_UNEXPECTED_ERROR",
  lmscloud: "LMSCLOUD_UNEXPECTED_ERROR",
  pca_kantine: "PCA_KANTINE_UNEXPECTED_ERROR",
};

export interface ShownTestResult {
  ok: boolean;
  text: string;
  /** The canteen's first ordered meals, one line each. */
  meals: string[];
}

/** What the result box shows for `result`, or null when the type shows none for it. */
export function shownTestResult(type: IntegrationType, result: IntegrationTestResult | null): ShownTestResult | null {
  if (result === null) return null;
  const failed = (error: string | null): ShownTestResult => ({
    ok: false,
    text: `Verbindung fehlgeschlagen (${error || FALLBACK_CODES[type]}).`,
    meals: [],
  });
  switch (type) {
    case "webuntis": {
      const r: TimetableTestResult =
        "lessonCount" in result
          ? result
          : { ok: false, personResolved: false, lessonCount: 0, error: "WEBUNTIS_UNEXPECTED_ERROR" };
      if (!r.ok) return failed(r.error);
      const tail = r.personResolved
        ? ", Person aufgelöst."
        : ", aber Stundenplan konnte keinem Benutzer/Klasse zugeordnet werden.";
      return { ok: true, text: `Verbindung passt, ${r.lessonCount} Stunden in den nächsten Tagen${tail}`, meals: [] };
    }
    case "lmscloud": {
      if (!("loanCount" in result)) return null;
      const r = result as LibraryTestResult;
      if (!r.ok) return failed(r.error);
      return { ok: true, text: `Verbindung passt, ${r.loanCount} Ausleihe(n) gefunden.`, meals: [] };
    }
    default: {
      if (!("orderedMealCount" in result) || !("orderedMeals" in result)) return null;
      const r = result as CanteenTestResult;
      if (!r.ok) return failed(r.error);
      const person = canteenPersonName(r);
      return {
        ok: true,
        text: `Erfolgreich verbunden${person ? ` mit ${person}` : ""}.`,
        meals: r.orderedMeals.slice(0, 3).map((m) => `${m.date}: ${m.title}${m.childName ? ` (${m.childName})` : ""}`),
      };
    }
  }
}

/** First and last name joined, else the user name; empty when there is none. */
export function canteenPersonName(r: Pick<CanteenTestResult, "firstName" | "lastName" | "username">): string {
  const full = [r.firstName?.trim(), r.lastName?.trim()].filter(Boolean).join(" ");
  return full || r.username?.trim() || "";
}

/** The detail line of a connection's card. */
export function integrationDetail(integration: Integration): string {
  switch (integration.type) {
    case "webuntis":
      return (
        `${integration.schoolUrl} · Kürzel ${integration.school} · Benutzer ${integration.username}` +
        (integration.className ? ` · Klasse ${integration.className}` : "")
      );
    case "lmscloud":
      return `${integration.portalUrl} · Benutzer ${integration.login}`;
    case "pca_kantine":
      return [
        integration.schoolNumber ? `Schul-Nr. ${integration.schoolNumber}` : null,
        integration.portalUrl ? `Portal ${integration.portalUrl}` : null,
        integration.clientId !== null ? `Client-ID ${integration.clientId}` : null,
        `Benutzer ${integration.username}`,
      ]
        .filter(Boolean)
        .join(" · ");
  }
}

/** "Zuletzt aktualisiert ..." with the date and time in German, the raw text when it is no time. */
export function lastFetchedText(lastFetchedAt: string | null): string {
  if (lastFetchedAt === null) return "Noch nie abgerufen.";
  const at = parseMoment(lastFetchedAt);
  return `Zuletzt aktualisiert ${at ? formatStamp(lastFetchedAt) : lastFetchedAt}`;
}

/** The question before deleting a connection. */
export function deleteQuestion(integration: Pick<Integration, "name" | "widgetUsageCount">): string {
  return integration.widgetUsageCount > 0
    ? `${integration.name} wird von ${integration.widgetUsageCount} Widget(s) genutzt. Nach dem Löschen zeigt das Widget "Konfiguration erforderlich", bis eine neue Verbindung ausgewählt ist.`
    : `${integration.name} wird inklusive aller gespeicherten Zugangsdaten gelöscht.`;
}
