// External connections: the family's accounts at the school timetable, library and canteen
// services. Credentials come in with a create or change and are kept apart from the records; no
// answer ever carries them. Tests answer from recorded demo data; no outside service is called.
import { randomUUID } from "node:crypto";

import {
  Integration,
  IntegrationConfigByType,
  IntegrationCreateInput,
  IntegrationDeleteResult,
  IntegrationTestResult,
  type IntegrationType,
  IntegrationUpdateInput,
  listEnvelope,
  nameKey,
  PcaKantineClientIdInput,
  PcaKantineClientInfo,
  singleEnvelope,
  type StoredWidget,
} from "@pellora/contracts";
import type { z } from "zod/mini";

import { ApiFailure, parseBody, type Route } from "../router";
import type { ApiState, Session } from "../state";
import { allowOnly, holds, sessionOf } from "./members";

/** A password or key containing this word is refused by the demo services' sign-in. */
export const REFUSED_SECRET_WORD = "falsch";

function requireManager(state: ApiState, session: Session | null): Session {
  const user = sessionOf(session);
  allowOnly(
    user.scope === "PARENT" && holds(state, user, "admin.integrations"),
    "Externe Verbindungen dürfen nur Eltern mit dem Recht „admin.integrations“ verwalten.",
  );
  return user;
}

function integrationOf(state: ApiState, id: string): Integration {
  const found = state.data.integrations.find((i) => i.id === id);
  if (!found) throw new ApiFailure(404, "NOT_FOUND", "Diese Verbindung gibt es nicht.");
  return found;
}

/** The widgets of every board (published and draft) that name the connection. */
function widgetsUsing(state: ApiState, id: string): StoredWidget[] {
  const found: StoredWidget[] = [];
  for (const pair of Object.values(state.data.boards)) {
    for (const layout of [pair.published, pair.draft]) {
      for (const widget of layout?.widgets ?? []) {
        const s = widget.settings as Record<string, unknown>;
        const listed = [
          s.connectionId,
          ...(Array.isArray(s.accountIds) ? s.accountIds : []),
          ...(Array.isArray(s.integrationIds) ? s.integrationIds : []),
        ];
        if (listed.includes(id)) found.push(widget);
      }
    }
  }
  return found;
}

/** How many widgets of any board name the connection (a widget and its draft copy count once). */
const usageCount = (state: ApiState, id: string) => new Set(widgetsUsing(state, id).map((w) => w.id)).size;

const withUsage = (state: ApiState, integration: Integration): Integration => ({
  ...integration,
  widgetUsageCount: usageCount(state, integration.id),
});

function validationFailure(error: z.core.$ZodError): ApiFailure {
  const first = error.issues[0];
  return new ApiFailure(400, "VALIDATION_ERROR", first?.message ?? "Die Konfiguration ist ungültig.", {
    issues: error.issues.map((i) => ({ path: i.path.map(String).join("."), message: i.message })),
  });
}

function parseConfig(type: IntegrationType, config: unknown) {
  const result = IntegrationConfigByType[type].safeParse(config);
  if (!result.success) throw validationFailure(result.error);
  return result.data as { name: string; password?: string; mobileKey?: string; clearMobileKey?: boolean } & Record<
    string,
    unknown
  >;
}

function checkNameFree(state: ApiState, type: IntegrationType, name: string, exceptId?: string): void {
  const wanted = nameKey(name);
  const taken = state.data.integrations.some((i) => i.type === type && i.id !== exceptId && nameKey(i.name) === wanted);
  if (taken) {
    throw new ApiFailure(409, "INTEGRATION_NAME_TAKEN", `INTEGRATION_NAME_TAKEN: Den Namen „${name}“ gibt es schon.`);
  }
}

const PASSWORD_REQUIRED: Record<IntegrationType, string> = {
  webuntis: "WEBUNTIS_PASSWORD_REQUIRED",
  lmscloud: "LMSCLOUD_PASSWORD_REQUIRED",
  pca_kantine: "PCA_KANTINE_PASSWORD_REQUIRED",
};

/** The record's own fields from a checked configuration, on top of `base`. */
function applyConfig(
  integration: Integration,
  config: Record<string, unknown>,
  hasPassword: boolean,
  hasKey: boolean,
): Integration {
  const name = config.name as string;
  switch (integration.type) {
    case "webuntis":
      return {
        ...integration,
        name,
        schoolUrl: config.schoolUrl as string,
        school: config.school as string,
        username: config.username as string,
        hasPassword,
        hasMobileKey: hasKey,
      };
    case "lmscloud":
      return {
        ...integration,
        name,
        portalUrl: config.portalUrl as string,
        login: config.login as string,
        hasPassword,
      };
    case "pca_kantine":
      return {
        ...integration,
        name,
        schoolNumber: (config.schoolNumber as string | undefined) || null,
        portalUrl: (config.portalUrl as string | undefined) || null,
        clientId: (config.clientId as number | undefined) ?? null,
        username: config.username as string,
        hasPassword,
      };
  }
}

function blankRecord(state: ApiState, type: IntegrationType): Integration {
  const at = new Date(state.now()).toISOString();
  const common = {
    id: `integration-${randomUUID()}`,
    name: "-",
    status: "UNTESTED" as const,
    lastFetchedAt: null,
    lastError: null,
    widgetUsageCount: 0,
    createdAt: at,
    updatedAt: at,
  };
  switch (type) {
    case "webuntis":
      return {
        ...common,
        type,
        schoolUrl: "-",
        school: "-",
        username: "",
        hasPassword: false,
        hasMobileKey: false,
        className: null,
      };
    case "lmscloud":
      return { ...common, type, portalUrl: "-", login: "", hasPassword: false };
    case "pca_kantine":
      return { ...common, type, schoolNumber: null, portalUrl: null, clientId: null, username: "", hasPassword: false };
  }
}

// Recorded answers of the demo services.
const DEMO_MEALS = [
  { date: "Mo, 14.12.", title: "Gemüselasagne", childName: "Mia" },
  { date: "Di, 15.12.", title: "Linseneintopf", childName: "Tom" },
  { date: "Mi, 16.12.", title: "Fischstäbchen mit Kartoffelsalat", childName: "Mia" },
  { date: "Do, 17.12.", title: "Milchreis mit Kirschen", childName: null },
];

const KNOWN_SCHOOLS: Record<string, { clientId: number; agencyName: string; clientDomain: string }> = {
  "12345": { clientId: 4711, agencyName: "Grundschule am Park", clientDomain: "kantine-park.example.org" },
  "67890": { clientId: 815, agencyName: "Gesamtschule Nord", clientDomain: "mensa-nord.example.org" },
};

function runTest(state: ApiState, integration: Integration): IntegrationTestResult {
  const secrets = state.data.integrationSecrets[integration.id] ?? {};
  const refused = [secrets.password, secrets.mobileKey].some((s) => s?.includes(REFUSED_SECRET_WORD));
  const usable = !refused && (secrets.password !== undefined || secrets.mobileKey !== undefined);
  switch (integration.type) {
    case "webuntis":
      return usable
        ? { ok: true, personResolved: true, lessonCount: 42, error: null }
        : { ok: false, personResolved: false, lessonCount: 0, error: "Anmeldung bei WebUntis abgelehnt" };
    case "lmscloud":
      return usable
        ? { ok: true, loanCount: 3, error: null }
        : { ok: false, loanCount: 0, error: "Ausweis oder Passwort falsch" };
    case "pca_kantine":
      return usable
        ? {
            ok: true,
            orderedMealCount: DEMO_MEALS.length,
            orderedMeals: DEMO_MEALS,
            username: integration.username,
            firstName: "Anna",
            lastName: "Beispiel",
            error: null,
          }
        : { ok: false, orderedMealCount: 0, orderedMeals: [], error: "Anmeldung beim Kantinenportal abgelehnt" };
  }
}

const replace = (state: ApiState, next: Integration) => {
  state.data.integrations = state.data.integrations.map((i) => (i.id === next.id ? next : i));
};

export const integrationRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/integrations$/,
    token: "required",
    schema: listEnvelope(Integration),
    handle: ({ session, state }) => {
      sessionOf(session);
      const data = state.data.integrations.map((i) => withUsage(state, i));
      return { data, meta: { count: data.length } };
    },
  },
  {
    method: "POST",
    pattern: /^\/integrations\/pca-kantine\/client-id$/,
    token: "required",
    schema: singleEnvelope(PcaKantineClientInfo),
    handle: ({ body, session, state }) => {
      requireManager(state, session);
      const { schoolNumber } = parseBody(PcaKantineClientIdInput, body);
      const school = KNOWN_SCHOOLS[schoolNumber];
      if (!school) {
        throw new ApiFailure(
          404,
          "PCA_KANTINE_CLIENT_ID_LOOKUP_FAILED",
          "PCA_KANTINE_CLIENT_ID_LOOKUP_FAILED: Zu dieser Schul-Nr. ist kein Kantinenportal bekannt.",
        );
      }
      return { data: { schoolNumber, ...school } };
    },
  },
  {
    method: "POST",
    pattern: /^\/integrations$/,
    token: "required",
    schema: singleEnvelope(Integration),
    handle: ({ body, session, state }) => {
      requireManager(state, session);
      const input = parseBody(IntegrationCreateInput, body);
      const config = parseConfig(input.type, input.config);
      if (config.password === undefined && (input.type !== "webuntis" || config.mobileKey === undefined)) {
        const code = PASSWORD_REQUIRED[input.type];
        throw new ApiFailure(400, code, `${code}: Ein Passwort wird benötigt.`);
      }
      checkNameFree(state, input.type, config.name);
      const secrets = {
        ...(config.password !== undefined ? { password: config.password } : {}),
        ...(config.mobileKey !== undefined ? { mobileKey: config.mobileKey } : {}),
      };
      const created = applyConfig(
        blankRecord(state, input.type),
        config,
        "password" in secrets,
        "mobileKey" in secrets,
      );
      state.data.integrations.push(created);
      state.data.integrationSecrets[created.id] = secrets;
      return { data: withUsage(state, created) };
    },
  },
  {
    method: "PATCH",
    pattern: /^\/integrations\/([^/]+)$/,
    token: "required",
    schema: singleEnvelope(Integration),
    handle: ({ body, params, session, state }) => {
      requireManager(state, session);
      const current = integrationOf(state, params[0]!);
      const patch = parseBody(IntegrationUpdateInput, body);
      let next: Integration = { ...current, updatedAt: new Date(state.now()).toISOString() };
      if (patch.config !== undefined) {
        const config = parseConfig(current.type, {
          ...(patch.config as object),
          ...(patch.name ? { name: patch.name } : {}),
        });
        checkNameFree(state, current.type, config.name, current.id);
        const secrets = { ...(state.data.integrationSecrets[current.id] ?? {}) };
        if (config.password !== undefined) secrets.password = config.password;
        if (config.mobileKey !== undefined) secrets.mobileKey = config.mobileKey;
        else if (config.clearMobileKey) delete secrets.mobileKey;
        state.data.integrationSecrets[current.id] = secrets;
        next = applyConfig(next, config, secrets.password !== undefined, secrets.mobileKey !== undefined);
        // New credentials are untested until the next test.
        next = { ...next, status: "UNTESTED", lastError: null };
      } else if (patch.name !== undefined) {
        checkNameFree(state, current.type, patch.name, current.id);
        next = { ...next, name: patch.name };
      }
      replace(state, next);
      return { data: withUsage(state, next) };
    },
  },
  {
    method: "DELETE",
    pattern: /^\/integrations\/([^/]+)$/,
    token: "required",
    schema: singleEnvelope(IntegrationDeleteResult),
    handle: ({ params, session, state }) => {
      requireManager(state, session);
      const current = integrationOf(state, params[0]!);
      const widgetUsageCount = usageCount(state, current.id);
      // Those widgets have nothing to show until another connection is chosen.
      for (const widget of widgetsUsing(state, current.id)) widget.status = "CONFIG_REQUIRED";
      state.data.integrations = state.data.integrations.filter((i) => i.id !== current.id);
      delete state.data.integrationSecrets[current.id];
      return { data: { id: current.id, widgetUsageCount } };
    },
  },
  {
    method: "POST",
    pattern: /^\/integrations\/([^/]+)\/test$/,
    token: "required",
    schema: singleEnvelope(IntegrationTestResult),
    handle: ({ params, session, state }) => {
      requireManager(state, session);
      const current = integrationOf(state, params[0]!);
      const result = runTest(state, current);
      const at = new Date(state.now()).toISOString();
      const tested: Integration = {
        ...current,
        status: result.ok ? "OK" : "ERROR",
        lastError: result.ok ? null : result.error,
        ...(result.ok ? { lastFetchedAt: at } : {}),
        ...(current.type === "webuntis" && result.ok ? { className: "5b" } : {}),
      };
      replace(state, tested);
      return { data: result };
    },
  },
];
