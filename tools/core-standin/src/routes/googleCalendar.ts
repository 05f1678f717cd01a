// The Google calendar connection, played on loopback: the core hands out a sign-in address that
// points at a fake Google page of this stand-in, whose "Zulassen" link returns to the core's
// callback with a code; the page polls the attempt's outcome, lists the account's calendars and
// imports one. Syncing a Google calendar fails while its account's sign-in has lapsed.
import { randomBytes, randomUUID } from "node:crypto";
import type { ServerResponse } from "node:http";

import {
  Calendar,
  GoogleAuthStart,
  GoogleCalendarCandidate,
  GoogleCalendarImportInput,
  GoogleConnectInput,
  GoogleConnectResult,
  GoogleOAuthStatus,
  listEnvelope,
  singleEnvelope,
} from "@pellora/contracts";

import { requireParentWith } from "../rights";
import { ApiFailure, parseBody, type Route } from "../router";
import { calendarEventRecord } from "../seed/calendar";
import {
  FAKE_GOOGLE_ACCOUNT,
  FAKE_GOOGLE_CALENDARS,
  type GoogleAccount,
  LAPSED_ACCOUNT,
  LAPSED_SYNC_MESSAGE,
} from "../seed/googleCalendar";
import type { ApiState } from "../state";
import { announce, memberOf } from "./members";

/** How long a sign-in attempt waits for its callback. */
export const ATTEMPT_TTL_MS = 10 * 60 * 1000;
/** Where this stand-in's fake Google sign-in page lives. */
export const FAKE_GOOGLE_PATH = "/fake-google/auth";
export const CALLBACK_PATH = "/api/v1/calendar/google/callback";

interface Attempt {
  state: string;
  redirectUri: string;
  /** The account being reconnected, if any. */
  accountId: string | null;
  startedAt: number;
  status: "PENDING" | "COMPLETED" | "FAILED";
  connectedAccountId: string | null;
  error: string | null;
  code: string;
}

interface GoogleSide {
  attempts: Map<string, Attempt>;
  accounts: Map<string, GoogleAccount>;
}

const sides = new WeakMap<ApiState, GoogleSide>();

/** The stand-in's Google side: its attempts and connected accounts. */
export function googleSide(state: ApiState): GoogleSide {
  let side = sides.get(state);
  if (!side) {
    side = { attempts: new Map(), accounts: new Map([[LAPSED_ACCOUNT.accountId, { ...LAPSED_ACCOUNT }]]) };
    sides.set(state, side);
  }
  return side;
}

const LOOPBACK = new Set(["127.0.0.1", "localhost", "[::1]"]);

/** The redirect address, which must be this stand-in's own callback on loopback. */
function checkedRedirect(text: string | null): URL {
  let url: URL;
  try {
    url = new URL(text ?? "");
  } catch {
    throw new ApiFailure(400, "VALIDATION_ERROR", "Die Redirect-URI fehlt oder ist ungültig.");
  }
  if (url.protocol !== "http:" || !LOOPBACK.has(url.hostname) || url.pathname !== CALLBACK_PATH) {
    throw new ApiFailure(400, "VALIDATION_ERROR", "Die Redirect-URI muss auf den Callback dieses Cores zeigen.");
  }
  return url;
}

function statusOf(state: ApiState, attempt: Attempt): GoogleOAuthStatus {
  if (attempt.status === "COMPLETED")
    return { status: "COMPLETED", account: { accountId: attempt.connectedAccountId! } };
  if (attempt.status === "FAILED") return { status: "FAILED", ...(attempt.error ? { error: attempt.error } : {}) };
  if (state.now() - attempt.startedAt > ATTEMPT_TTL_MS) return { status: "EXPIRED" };
  return { status: "PENDING" };
}

/** Connects the fake account (or re-authorises the one being reconnected) for a finished sign-in. */
function connect(state: ApiState, attempt: Attempt): GoogleAccount {
  const side = googleSide(state);
  const known = attempt.accountId ? side.accounts.get(attempt.accountId) : undefined;
  const account: GoogleAccount = known ?? {
    accountId: `gacc-${randomUUID()}`,
    ...FAKE_GOOGLE_ACCOUNT,
    authorized: true,
  };
  account.authorized = true;
  side.accounts.set(account.accountId, account);
  for (const calendar of state.data.calendars) {
    if (calendar.calendarAccountId === account.accountId) calendar.accountStatus = "CONNECTED";
  }
  attempt.status = "COMPLETED";
  attempt.connectedAccountId = account.accountId;
  return account;
}

function accountOf(state: ApiState, id: string): GoogleAccount {
  const account = googleSide(state).accounts.get(id);
  if (!account) throw new ApiFailure(404, "NOT_FOUND", "Dieses Google-Konto ist nicht verbunden.");
  return account;
}

/**
 * Syncs a calendar now: a Google calendar whose account's sign-in lapsed records the failure and
 * answers with it; every other calendar is marked synced.
 */
export function syncCalendarNow(state: ApiState, calendar: Calendar): void {
  const at = new Date(state.now()).toISOString();
  const account = calendar.calendarAccountId ? googleSide(state).accounts.get(calendar.calendarAccountId) : undefined;
  if (calendar.provider === "GOOGLE" && account && !account.authorized) {
    Object.assign(calendar, {
      syncStatus: "ERROR",
      lastSyncError: { category: "AUTH_ERROR", message: LAPSED_SYNC_MESSAGE, at },
      accountStatus: "AUTH_REQUIRED",
      updatedAt: at,
    });
    announce(state, "calendar.sync.failed", null, { calendarId: calendar.id });
    throw new ApiFailure(502, "CALENDAR_SYNC_FAILED", `Sync fehlgeschlagen: ${LAPSED_SYNC_MESSAGE}`);
  }
  Object.assign(calendar, { syncStatus: "SYNCED", lastSyncAt: at, lastSyncError: null, updatedAt: at });
}

const page = (title: string, body: string) =>
  `<!doctype html><html lang="de"><head><meta charset="utf-8"><link rel="icon" href="data:,"><title>${title}</title>` +
  `<style>body{font:18px sans-serif;max-width:36rem;margin:4rem auto;padding:0 1rem}a{display:inline-block;margin:1rem 1rem 0 0;padding:.8rem 1.4rem;border-radius:.8rem;background:#1a73e8;color:#fff;text-decoration:none}a.secondary{background:#e8eaed;color:#202124}</style>` +
  `</head><body>${body}</body></html>`;

const escapeHtml = (text: string) =>
  text.replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]!);

function sendHtml(res: ServerResponse, status: number, html: string): void {
  res.writeHead(status, { "content-type": "text/html; charset=utf-8", "cache-control": "no-store" });
  res.end(html);
}

/**
 * Answers the fake Google pages outside /api/v1: the sign-in page and the core's callback.
 * Returns false for any other path.
 */
export function handleFakeGoogle(state: ApiState, url: URL, res: ServerResponse): boolean {
  const side = googleSide(state);
  const attempt = side.attempts.get(url.searchParams.get("state") ?? "");
  if (url.pathname === FAKE_GOOGLE_PATH) {
    if (!attempt) {
      sendHtml(res, 400, page("Google", "<h1>Ungültige Anfrage</h1><p>Dieser Anmeldeversuch ist unbekannt.</p>"));
      return true;
    }
    const back = new URL(attempt.redirectUri);
    back.searchParams.set("state", attempt.state);
    const allow = new URL(back);
    allow.searchParams.set("code", attempt.code);
    const deny = new URL(back);
    deny.searchParams.set("error", "access_denied");
    sendHtml(
      res,
      200,
      page(
        "Google – Anmelden",
        `<h1>Pellora möchte auf deine Kalender zugreifen</h1><p>Konto: ${escapeHtml(FAKE_GOOGLE_ACCOUNT.externalAccountId)}</p>` +
          `<a id="allow" href="${escapeHtml(allow.href)}">Zulassen</a><a id="deny" class="secondary" href="${escapeHtml(deny.href)}">Ablehnen</a>`,
      ),
    );
    return true;
  }
  if (url.pathname === CALLBACK_PATH) {
    if (!attempt || statusOf(state, attempt).status !== "PENDING") {
      sendHtml(
        res,
        400,
        page("Pellora", "<h1>Anmeldung nicht möglich</h1><p>Der Anmeldeversuch ist unbekannt oder abgelaufen.</p>"),
      );
      return true;
    }
    const error = url.searchParams.get("error");
    if (error !== null || url.searchParams.get("code") !== attempt.code) {
      attempt.status = "FAILED";
      attempt.error = error ?? "invalid_code";
      sendHtml(
        res,
        200,
        page("Pellora", "<h1>Google wurde nicht verbunden</h1><p>Du kannst dieses Fenster schließen.</p>"),
      );
      return true;
    }
    connect(state, attempt);
    sendHtml(
      res,
      200,
      page(
        "Pellora",
        "<h1>Google ist verbunden</h1><p>Du kannst dieses Fenster schließen und zum Kiosk zurückkehren.</p>",
      ),
    );
    return true;
  }
  return false;
}

const RIGHT = ["admin.calendar"] as const;

export const googleCalendarRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/calendar\/google\/auth-url$/,
    token: "required",
    schema: singleEnvelope(GoogleAuthStart),
    handle: ({ query, session, state }) => {
      requireParentWith(state, session, RIGHT);
      const redirect = checkedRedirect(query.get("redirectUri"));
      const accountId = query.get("accountId");
      if (accountId) accountOf(state, accountId);
      const attempt: Attempt = {
        state: randomBytes(16).toString("hex"),
        redirectUri: redirect.href,
        accountId: accountId || null,
        startedAt: state.now(),
        status: "PENDING",
        connectedAccountId: null,
        error: null,
        code: `fake-code-${randomBytes(8).toString("hex")}`,
      };
      googleSide(state).attempts.set(attempt.state, attempt);
      const auth = new URL(FAKE_GOOGLE_PATH, redirect.origin);
      auth.searchParams.set("state", attempt.state);
      auth.searchParams.set("redirect_uri", attempt.redirectUri);
      return { data: { authUrl: auth.href, state: attempt.state, redirectUri: attempt.redirectUri } };
    },
  },
  {
    method: "GET",
    pattern: /^\/calendar\/google\/callback-status$/,
    token: "required",
    schema: singleEnvelope(GoogleOAuthStatus),
    handle: ({ query, session, state }) => {
      requireParentWith(state, session, RIGHT);
      const attempt = googleSide(state).attempts.get(query.get("state") ?? "");
      if (!attempt) throw new ApiFailure(404, "NOT_FOUND", "Diesen Anmeldeversuch gibt es nicht.");
      return { data: statusOf(state, attempt) };
    },
  },
  {
    method: "POST",
    pattern: /^\/calendar\/google\/connect$/,
    token: "required",
    schema: singleEnvelope(GoogleConnectResult),
    handle: ({ body, session, state }) => {
      requireParentWith(state, session, RIGHT);
      const input = parseBody(GoogleConnectInput, body);
      const attempts = [...googleSide(state).attempts.values()];
      const attempt = attempts.find(
        (a) => a.code === input.code.trim() && (input.state === undefined || a.state === input.state),
      );
      if (!attempt || statusOf(state, attempt).status !== "PENDING") {
        throw new ApiFailure(400, "GOOGLE_CODE_INVALID", "Dieser Google-Code ist ungültig oder abgelaufen.");
      }
      const account = connect(state, attempt);
      return {
        data: {
          accountId: account.accountId,
          externalAccountId: account.externalAccountId,
          displayName: account.displayName,
        },
      };
    },
  },
  {
    method: "GET",
    pattern: /^\/calendar\/google\/accounts\/([^/]+)\/calendars$/,
    token: "required",
    schema: listEnvelope(GoogleCalendarCandidate),
    handle: ({ params, session, state }) => {
      requireParentWith(state, session, RIGHT);
      const account = accountOf(state, params[0]!);
      const data = account.accountId === LAPSED_ACCOUNT.accountId ? [] : FAKE_GOOGLE_CALENDARS;
      return { data, meta: { count: data.length } };
    },
  },
  {
    method: "POST",
    pattern: /^\/calendar\/google\/import$/,
    token: "required",
    schema: listEnvelope(Calendar),
    handle: ({ body, session, state }) => {
      requireParentWith(state, session, RIGHT);
      const input = parseBody(GoogleCalendarImportInput, body);
      const now = new Date(state.now()).toISOString();
      const imported = input.calendars.map((entry) => {
        const account = accountOf(state, entry.calendarAccountId);
        const candidate = FAKE_GOOGLE_CALENDARS.find((c) => c.id === entry.externalId);
        if (!account.authorized || !candidate) {
          throw new ApiFailure(404, "NOT_FOUND", "Diesen Google-Kalender gibt es in dem Konto nicht.");
        }
        for (const a of entry.access) memberOf(state, a.userId);
        const id = `cal-${randomUUID()}`;
        const calendar: Calendar = {
          id,
          familyId: state.data.family.id,
          name: entry.name,
          color: entry.color,
          provider: "GOOGLE",
          externalId: entry.externalId,
          calendarAccountId: account.accountId,
          readOnly: candidate.readOnly,
          selected: entry.selected,
          active: entry.active,
          isFamilyCalendar: entry.isFamilyCalendar,
          syncStatus: "SYNCED",
          lastSyncAt: now,
          lastSyncError: null,
          accountStatus: "CONNECTED",
          createdAt: now,
          updatedAt: now,
          access: entry.access.map((a) => ({ id: `acc-${randomUUID()}`, calendarId: id, ...a })),
        };
        state.data.calendars.push(calendar);
        state.data.events.push(...importedEvents(calendar, state.now()));
        announce(state, "calendar.created", session, { calendarId: id });
        return calendar;
      });
      return { data: imported, meta: { count: imported.length } };
    },
  },
];

/** The events the first sync brings along: two from Google's recorded week. */
function importedEvents(calendar: Calendar, now: number) {
  const day = 24 * 60 * 60 * 1000;
  const start = new Date(Math.floor(now / day) * day + 2 * day + 16 * 60 * 60 * 1000);
  const at = new Date(now).toISOString();
  return [0, 7].map((offset, i) =>
    calendarEventRecord(calendar, {
      id: `evt-${calendar.id}-${i + 1}`,
      title: i === 0 ? "Elternsprechtag (Google)" : "Vereinsfest (Google)",
      startAt: new Date(start.getTime() + offset * day).toISOString(),
      endAt: new Date(start.getTime() + offset * day + 90 * 60 * 1000).toISOString(),
      allDay: false,
      participants: [],
      at,
    }),
  );
}
