import type { Integration } from "@pellora/contracts";
import { describe, expect, it } from "vitest";

import { PelloraApiError, ScreenMessageError } from "../../../src/api/errors";
import {
  checkConfig,
  configInput,
  deleteQuestion,
  formErrorText,
  integrationDetail,
  isComplete,
  type LmscloudFields,
  type PcaKantineFields,
  shownTestResult,
  type WebuntisFields,
} from "../../../src/features/integrations/integrationRules";
import { integrationTypeForPath } from "../../../src/features/integrations/integrationTypes";

const webuntis = (patch: Partial<WebuntisFields> = {}): WebuntisFields => ({
  name: " Stundenplan Mia ",
  schoolUrl: " schule.example.org ",
  school: "gs-park",
  username: "mia",
  password: " geheim ",
  mobileKey: "",
  clearMobileKey: false,
  ...patch,
});
const library = (patch: Partial<LmscloudFields> = {}): LmscloudFields => ({
  name: "Bücherei",
  portalUrl: "https://b.example.org",
  login: "A1",
  password: "",
  ...patch,
});
const canteen = (patch: Partial<PcaKantineFields> = {}): PcaKantineFields => ({
  name: "Mensa",
  schoolNumber: "",
  portalUrl: "",
  clientId: "",
  username: "anna",
  password: "pw",
  ...patch,
});

describe("connection configurations", () => {
  it("trims texts but not the password, and sends secrets only when typed", () => {
    expect(checkConfig("webuntis", webuntis())).toEqual({
      ok: true,
      config: {
        name: "Stundenplan Mia",
        schoolUrl: "schule.example.org",
        school: "gs-park",
        username: "mia",
        password: " geheim ",
      },
    });
    expect(configInput("lmscloud", library())).not.toHaveProperty("password");
  });

  it.each([
    [
      "a typed key is sent trimmed, and beats the remove box",
      { mobileKey: " ABCDEFGH ", clearMobileKey: true },
      { mobileKey: "ABCDEFGH" },
    ],
    ["the remove box alone clears the key", { mobileKey: "", clearMobileKey: true }, { clearMobileKey: true }],
    ["neither sends nothing about the key", {}, {}],
  ])("mobile key: %s", (_label, patch, expected) => {
    const result = checkConfig("webuntis", webuntis({ password: "", ...patch }));
    expect(result.ok).toBe(true);
    const config = (result as { config: Record<string, unknown> }).config;
    expect({ mobileKey: config.mobileKey, clearMobileKey: config.clearMobileKey }).toEqual({
      mobileKey: undefined,
      clearMobileKey: undefined,
      ...expected,
    });
  });

  it.each([
    ["webuntis", webuntis({ mobileKey: "1234567" }), "Der Mobile-Schlüssel braucht mindestens 8 Zeichen."],
    ["webuntis", webuntis({ schoolUrl: " ab " }), "Die Schul-URL braucht mindestens 3 Zeichen."],
    ["webuntis", webuntis({ name: "x".repeat(81) }), "Der Name darf höchstens 80 Zeichen haben."],
    ["lmscloud", library({ login: "  " }), "Bitte Benutzername oder Ausweisnummer eingeben."],
    ["pca_kantine", canteen(), "PCA_KANTINE_SCHOOL_NUMBER_OR_PORTAL_URL_REQUIRED"],
    ["pca_kantine", canteen({ schoolNumber: "1", clientId: "0" }), "Die Client-ID muss positiv sein."],
  ] as const)("%s refuses %j with %j", (type, fields, message) => {
    expect(checkConfig(type, fields as never)).toEqual({ ok: false, message });
  });

  it("a canteen's client id is a number when given; both places may be stored", () => {
    const result = checkConfig("pca_kantine", canteen({ schoolNumber: " 12345 ", portalUrl: "", clientId: "4711" }));
    expect(result).toMatchObject({ ok: true, config: { schoolNumber: "12345", portalUrl: "", clientId: 4711 } });
  });

  it.each([
    ["webuntis", webuntis({ password: "" }), false, false],
    ["webuntis", webuntis({ password: "", mobileKey: "ABCDEFGH" }), false, true],
    ["webuntis", webuntis({ password: "" }), true, true],
    ["webuntis", webuntis({ schoolUrl: "ab" }), true, false],
    ["lmscloud", library(), false, false],
    ["lmscloud", library(), true, true],
    ["pca_kantine", canteen(), false, false],
    ["pca_kantine", canteen({ portalUrl: "p.example.org" }), false, true],
  ] as const)("%s %j complete for an existing connection %s: %s", (type, fields, existing, expected) => {
    expect(isComplete(type, fields as never, existing)).toBe(expected);
  });
});

describe("messages and results", () => {
  it.each([
    [
      "webuntis",
      new Error("INTEGRATION_NAME_TAKEN: x"),
      "Dieser Name ist für WebUntis bereits vergeben - bitte einen anderen wählen.",
    ],
    [
      "pca_kantine",
      new Error("INTEGRATION_NAME_TAKEN"),
      "Dieser Name ist für PCA Kantine bereits vergeben - bitte einen anderen wählen.",
    ],
    ["webuntis", new Error("WEBUNTIS_PASSWORD_REQUIRED: …"), "Ein Passwort oder Mobile-Schlüssel wird benötigt."],
    [
      "pca_kantine",
      new Error("PCA_KANTINE_SCHOOL_NUMBER_OR_PORTAL_URL_REQUIRED"),
      "Schul-Nr. oder Portal-URL wird benötigt.",
    ],
    ["pca_kantine", new Error("PCA_KANTINE_CLIENT_ID_LOOKUP_FAILED: none"), "Client-ID konnte nicht abgefragt werden."],
    // Another type's code is not translated, nor shown bare.
    ["lmscloud", new Error("WEBUNTIS_PASSWORD_REQUIRED"), "Speichern fehlgeschlagen."],
    ["lmscloud", "kaputt", "Speichern fehlgeschlagen."],
    // The core's own sentence and the checker's are shown; the browser's English is not.
    [
      "lmscloud",
      new PelloraApiError("Das Portal antwortet nicht.", 502, "UPSTREAM", null),
      "Das Portal antwortet nicht.",
    ],
    ["webuntis", new ScreenMessageError("Bitte einen Namen eingeben."), "Bitte einen Namen eingeben."],
    ["webuntis", new TypeError("Failed to fetch"), "Der Core ist nicht erreichbar."],
    ["webuntis", new Error("Unexpected token < in JSON"), "Speichern fehlgeschlagen."],
  ] as const)("%s: %s reads %j", (type, error, expected) => {
    expect(formErrorText(type, error)).toBe(expected);
  });

  it.each([
    [
      "webuntis",
      { ok: true, personResolved: true, lessonCount: 12, error: null },
      true,
      "Verbindung passt, 12 Stunden in den nächsten Tagen, Person aufgelöst.",
    ],
    [
      "webuntis",
      { ok: true, personResolved: false, lessonCount: 0, error: null },
      true,
      "Verbindung passt, 0 Stunden in den nächsten Tagen, aber Stundenplan konnte keinem Benutzer/Klasse zugeordnet werden.",
    ],
    [
      "webuntis",
      { ok: true, loanCount: 3, error: null },
      false,
      "Verbindung fehlgeschlagen (WEBUNTIS_UNEXPECTED_ERROR).",
    ],
    [
      "lmscloud",
      { ok: false, loanCount: 0, error: null },
      false,
      "Verbindung fehlgeschlagen (LMSCLOUD_UNEXPECTED_ERROR).",
    ],
    ["lmscloud", { ok: true, loanCount: 2, error: null }, true, "Verbindung passt, 2 Ausleihe(n) gefunden."],
    [
      "pca_kantine",
      {
        ok: true,
        orderedMealCount: 0,
        orderedMeals: [],
        firstName: " Anna ",
        lastName: null,
        username: "x",
        error: null,
      },
      true,
      "Erfolgreich verbunden mit Anna.",
    ],
    [
      "pca_kantine",
      { ok: true, orderedMealCount: 0, orderedMeals: [], username: null, error: null },
      true,
      "Erfolgreich verbunden.",
    ],
  ] as const)("%s result %j: ok %s, %j", (type, result, ok, text) => {
    expect(shownTestResult(type, result as never)).toMatchObject({ ok, text });
  });

  it("shows no library or canteen box for a result of another shape", () => {
    const timetable = { ok: true, personResolved: true, lessonCount: 1, error: null };
    expect(shownTestResult("lmscloud", timetable)).toBeNull();
    expect(shownTestResult("pca_kantine", { ok: true, loanCount: 1, error: null })).toBeNull();
  });

  it("lists the first three ordered meals", () => {
    const meals = [1, 2, 3, 4].map((n) => ({
      date: `0${n}.12.`,
      title: `Essen ${n}`,
      childName: n === 1 ? "Mia" : null,
    }));
    const shown = shownTestResult("pca_kantine", { ok: true, orderedMealCount: 4, orderedMeals: meals, error: null });
    expect(shown?.meals).toEqual(["01.12.: Essen 1 (Mia)", "02.12.: Essen 2", "03.12.: Essen 3"]);
  });

  it("describes a connection and asks before deleting it", () => {
    const base = {
      id: "i",
      name: "Mensa",
      status: "OK",
      lastFetchedAt: null,
      lastError: null,
      createdAt: "",
      updatedAt: "",
    } as const;
    const mensa = {
      ...base,
      type: "pca_kantine",
      schoolNumber: null,
      portalUrl: "p.example.org",
      clientId: 7,
      username: "anna",
      hasPassword: true,
      widgetUsageCount: 2,
    } satisfies Integration;
    expect(integrationDetail(mensa)).toBe("Portal p.example.org · Client-ID 7 · Benutzer anna");
    expect(deleteQuestion(mensa)).toBe(
      'Mensa wird von 2 Widget(s) genutzt. Nach dem Löschen zeigt das Widget "Konfiguration erforderlich", bis eine neue Verbindung ausgewählt ist.',
    );
    expect(deleteQuestion({ ...mensa, widgetUsageCount: 0 })).toBe(
      "Mensa wird inklusive aller gespeicherten Zugangsdaten gelöscht.",
    );
  });

  it.each([
    ["/parents/integrations/webuntis/new", "webuntis"],
    ["/parents/integrations/pca-kantine/i-1/edit", "pca_kantine"],
    ["/parents/integrations/pca_kantine/new", undefined],
    ["/parents/integrations/webuntisX/new", undefined],
  ])("the form of %s is %s", (path, type) => {
    expect(integrationTypeForPath(path)?.type).toBe(type);
  });
});
