// The client for the core's HTTP API: one method per endpoint over one request routine.
import { z } from "zod";
import * as R from "../records";
import { ApiValidationError, errorFromBody } from "./errors";
import { buildQuery, seg, type QueryPart } from "./query";

export type FetchImpl = (input: string, init?: RequestInit) => Promise<Response>;

export interface CoreApiClientOptions {
  /** Base of every request, e.g. "http://127.0.0.1:4317/api/v1". */
  baseUrl: string;
  /** Transport; the page's own fetch when not given. */
  fetchImpl?: FetchImpl;
}

/** Options record of the methods that take their token inside it. */
export interface TokenOptions {
  sessionToken?: string | null;
}

/** A token text (sent whenever given, even empty) or an options record (sent when non-empty). */
export type TokenArg = string | TokenOptions | null | undefined;

export interface RequestOptions {
  method?: "GET" | "POST" | "PATCH" | "PUT" | "DELETE";
  headers?: Record<string, string>;
  body?: unknown;
}

type Json = Record<string, unknown>;
type Headers = Record<string, string>;
const TOKEN_HEADER = "x-session-token";

/** Required group: the header is always sent, with the token as given. */
const requiredToken = (token: string): Headers => ({ [TOKEN_HEADER]: token });
/** Optional text: sent only when non-empty. */
const optionalText = (token?: string | null): Headers =>
  typeof token === "string" && token !== "" ? { [TOKEN_HEADER]: token } : {};
/** Optional options record: sent only when `sessionToken` is non-empty. */
const optionalRecord = (options?: TokenOptions | null): Headers => optionalText(options?.sessionToken);
/** Text or options record: a text is sent whenever given, a record when non-empty. */
const optionalEither = (arg: TokenArg): Headers =>
  typeof arg === "string" ? { [TOKEN_HEADER]: arg } : optionalRecord(arg);

function check<T extends z.ZodType>(schema: T, value: unknown): z.output<T> {
  const result = schema.safeParse(value);
  if (!result.success) throw new ApiValidationError(result.error.issues);
  return result.data;
}

const dataOf = (raw: unknown): unknown =>
  typeof raw === "object" && raw !== null ? (raw as Json).data : undefined;

const isJsonObject = (v: unknown): v is Json => typeof v === "object" && v !== null;

/** Single envelope checked whole; `data` returned. */
const E = <T extends z.ZodType>(schema: T, raw: unknown): z.output<T> =>
  (check(R.singleEnvelope(schema), raw) as { data: z.output<T> }).data;
/** List envelope checked whole; `data` returned. */
const EL = <T extends z.ZodType>(schema: T, raw: unknown): z.output<T>[] =>
  (check(R.listEnvelope(schema), raw) as { data: z.output<T>[] }).data;
/** Only `data` checked against the record. */
const D = <T extends z.ZodType>(schema: T, raw: unknown) => check(schema, dataOf(raw));
/** Only `data` checked against a list of the record. */
const DL = <T extends z.ZodType>(schema: T, raw: unknown) => check(z.array(schema), dataOf(raw));

/** `data` must be an object (a list passes, null does not), and pass `extra`; else a plain error with `code`. */
function O(code: string, raw: unknown, extra: (data: Json) => boolean = () => true): Json {
  const data = dataOf(raw);
  if (!isJsonObject(data) || !extra(data)) throw new Error(code);
  return data;
}
/** `data` must be a list; else a plain error with `code`. */
function A(code: string, raw: unknown): unknown[] {
  const data = dataOf(raw);
  if (!Array.isArray(data)) throw new Error(code);
  return data;
}

const FaceThreshold = z.number().min(0.35).max(0.92);

export type DashboardScope = { type: "FAMILY" } | { type: "USER"; userId: string } | Json;

export interface AuditLogFilters {
  actorUserId?: string;
  entityType?: string;
  actionGroup?: string;
  action?: string;
  from?: string;
  to?: string;
  limit?: number;
  cursor?: string;
}
export interface SystemLogFilters {
  component?: string | readonly string[];
  severity?: string | readonly string[];
  query?: string;
  from?: string;
  to?: string;
  limit?: number;
  cursor?: string;
}
export interface CalendarEventFilters {
  from?: string;
  to?: string;
  calendarId?: string;
  userId?: string;
  familyOnly?: boolean;
  dedupeRecurring?: boolean;
  limit?: number;
}
export interface SyncJobFilters {
  status?: string;
  provider?: string;
  entityType?: string;
  operation?: string;
  limit?: number;
}
export interface TaskFilters {
  status?: string;
  date?: string;
  assigneeId?: string;
  visibleAt?: Date;
}
export interface RoutineFilters {
  date?: string;
  assigneeId?: string;
}

export class CoreApiClient {
  readonly baseUrl: string;
  private readonly fetchImpl: FetchImpl;

  constructor(options: CoreApiClientOptions) {
    this.baseUrl = options.baseUrl;
    this.fetchImpl = options.fetchImpl ?? ((input, init) => globalThis.fetch(input, init));
  }

  /**
   * Sends one request: JSON content type always, the method's headers over it, the body as
   * JSON. Resolves with the parsed success body; rejects with `PelloraApiError` otherwise.
   */
  async request(path: string, options: RequestOptions = {}): Promise<unknown> {
    const init: RequestInit = {
      method: options.method ?? "GET",
      headers: { "content-type": "application/json", ...options.headers },
    };
    if (options.body !== undefined) init.body = JSON.stringify(options.body);
    const response = await this.fetchImpl(this.baseUrl + path, init);
    if (response.status >= 200 && response.status <= 299) {
      return JSON.parse(await response.text()) as unknown;
    }
    let text: string | null = null;
    try {
      text = await response.text();
    } catch {
      text = null;
    }
    throw errorFromBody(response.status, text);
  }

  // --- health and set-up -------------------------------------------------------------

  /** Health check without any header; a failed status is a plain error that never ends a session. */
  async health(): Promise<R.ApiEnvelope<R.HealthStatus>> {
    const response = await this.fetchImpl(`${this.baseUrl}/health`);
    if (response.status < 200 || response.status > 299) throw new Error(`PELLORA_API_${response.status}`);
    return check(R.singleEnvelope(R.HealthStatus), JSON.parse(await response.text()));
  }

  async setupStatus() {
    return E(R.SetupStatus, await this.request("/setup/status"));
  }

  async createFamilySetup(input: R.FamilySetupRequest) {
    return E(R.FamilySetupResult, await this.request("/setup/family", { method: "POST", body: input }));
  }

  // --- people and sessions -----------------------------------------------------------

  async listProfiles() {
    return EL(R.Profile, await this.request("/profiles"));
  }

  async listUsers(token: string) {
    return DL(R.User, await this.request("/users", { headers: requiredToken(token) }));
  }

  async listAuditLogs(filters: AuditLogFilters, token: string) {
    const q = buildQuery([
      ["actorUserId", filters.actorUserId],
      ["entityType", filters.entityType],
      ["actionGroup", filters.actionGroup],
      ["action", filters.action],
      ["from", filters.from],
      ["to", filters.to],
      ["limit", filters.limit],
      ["cursor", filters.cursor],
    ]);
    const raw = await this.request(`/audit-logs${q}`, { headers: requiredToken(token) });
    return check(R.pagedEnvelope(R.AuditLogEntry), raw);
  }

  async getSession(token?: string | null) {
    return E(R.SessionInfo, await this.request("/session", { headers: optionalText(token) }));
  }

  /** Reports the page's route; the answer is not read. */
  async setKioskRoute(route: string): Promise<void> {
    await this.request("/kiosk/route", { method: "PUT", body: { route } });
  }

  async createUser(input: Json, token: string) {
    return D(R.User, await this.request("/users", { method: "POST", body: input, headers: requiredToken(token) }));
  }

  async updateUser(id: string, input: Json, token: string) {
    return D(
      R.User,
      await this.request(`/users/${seg(id)}`, { method: "PATCH", body: input, headers: requiredToken(token) }),
    );
  }

  async updateUserPresentation(id: string, input: Json, options?: TokenOptions) {
    return D(
      R.User,
      await this.request(`/users/${seg(id)}/presentation`, {
        method: "PATCH",
        body: input,
        headers: optionalRecord(options),
      }),
    );
  }

  async updateUserPin(id: string, pin: string | null, options?: TokenOptions) {
    return D(
      R.User,
      await this.request(`/users/${seg(id)}/pin`, { method: "PATCH", body: { pin }, headers: optionalRecord(options) }),
    );
  }

  async deleteUser(id: string, token: string) {
    return D(R.User, await this.request(`/users/${seg(id)}`, { method: "DELETE", headers: requiredToken(token) }));
  }

  async loginAccount(input: R.PinLoginInput) {
    return D(R.PinLoginResult, await this.request("/auth/session/pin", { method: "POST", body: input }));
  }

  async loginParent(input: R.PinLoginInput) {
    return D(R.PinLoginResult, await this.request("/auth/session/pin", { method: "POST", body: input }));
  }

  async logoutSession(token: string): Promise<void> {
    await this.request("/auth/session", { method: "DELETE", headers: requiredToken(token) });
  }

  async logoutParent(token: string): Promise<void> {
    await this.request("/auth/session", { method: "DELETE", headers: requiredToken(token) });
  }

  // --- vision --------------------------------------------------------------------------

  async getVisionSettings(token: string) {
    return D(R.VisionSettings, await this.request("/vision/settings", { headers: requiredToken(token) }));
  }

  async updateVisionSettings(patch: Json, token: string) {
    return D(
      R.VisionSettings,
      await this.request("/vision/settings", { method: "PATCH", body: patch, headers: requiredToken(token) }),
    );
  }

  async getVisionStatus(token: string) {
    return D(R.VisionStatus, await this.request("/vision/status", { headers: requiredToken(token) }));
  }

  async listFaceIdentities(userId: string, token: string) {
    const q = buildQuery([["userId", userId, true]]);
    return DL(R.FaceIdentity, await this.request(`/vision/face-identities${q}`, { headers: requiredToken(token) }));
  }

  async startFaceEnrollment(userId: string, token: string) {
    return D(
      R.FaceEnrollmentSession,
      await this.request("/vision/enrollments", { method: "POST", body: { userId }, headers: requiredToken(token) }),
    );
  }

  async getFaceEnrollment(id: string, token: string) {
    return D(R.FaceEnrollmentSession, await this.request(`/vision/enrollments/${seg(id)}`, { headers: requiredToken(token) }));
  }

  async addFaceEnrollmentSample(
    id: string,
    sample: { embedding: number[]; modelVersion: string; qualityScore: number; pose: string },
    token: string,
  ) {
    const { embedding, modelVersion, qualityScore, pose } = sample;
    return D(
      R.FaceEnrollmentSession,
      await this.request(`/vision/enrollments/${seg(id)}/samples`, {
        method: "POST",
        body: { embedding, modelVersion, qualityScore, pose },
        headers: requiredToken(token),
      }),
    );
  }

  async confirmFaceEnrollment(id: string, token: string) {
    return D(
      R.FaceEnrollmentSession,
      await this.request(`/vision/enrollments/${seg(id)}/confirm`, {
        method: "POST",
        body: { replaceExisting: true },
        headers: requiredToken(token),
      }),
    );
  }

  async cancelFaceEnrollment(id: string, token: string) {
    return D(
      R.FaceEnrollmentSession,
      await this.request(`/vision/enrollments/${seg(id)}/cancel`, { method: "POST", headers: requiredToken(token) }),
    );
  }

  async removeFaceIdentities(userId: string, token: string): Promise<{ removed: number }> {
    const raw = await this.request(`/vision/face-identities/users/${seg(userId)}`, {
      method: "DELETE",
      headers: requiredToken(token),
    });
    const data = O("PELLORA_FACE_REMOVE_INVALID", raw, (d) => typeof d.removed === "number");
    return data as { removed: number };
  }

  /** Checks the threshold (0.35 to 0.92) before anything is sent. */
  async updateFaceIdentityThreshold(id: string, matchThreshold: number, token: string) {
    check(FaceThreshold, matchThreshold);
    return D(
      R.FaceIdentity,
      await this.request(`/vision/face-identities/${seg(id)}/threshold`, {
        method: "PATCH",
        body: { matchThreshold },
        headers: requiredToken(token),
      }),
    );
  }

  // --- boards ----------------------------------------------------------------------------

  async familyDashboard(token?: TokenArg) {
    return E(R.FamilyDashboard, await this.request("/dashboard/family", { headers: optionalEither(token) }));
  }

  async personalDashboard(userId: string, token?: TokenArg) {
    return E(
      R.PersonalDashboard,
      await this.request(`/dashboard/users/${seg(userId)}`, { headers: optionalEither(token) }),
    );
  }

  async getWidgetCatalog(token?: TokenArg) {
    return EL(R.WidgetCatalogItem, await this.request("/widgets/catalog", { headers: optionalEither(token) }));
  }

  async getDashboardLayout(scope: { type: string; userId?: string }, status = "PUBLISHED", token?: TokenArg) {
    const q = buildQuery([
      ["scopeType", scope.type, true],
      ["userId", scope.type === "USER" ? scope.userId : undefined],
      ["status", status || "PUBLISHED", true],
    ]);
    return E(R.DashboardLayout, await this.request(`/dashboard-layouts${q}`, { headers: optionalEither(token) }));
  }

  async startDashboardEdit(scope: DashboardScope, token?: TokenArg) {
    return E(
      R.DashboardLayout,
      await this.request("/dashboard-layouts/edit", { method: "POST", body: scope, headers: optionalEither(token) }),
    );
  }

  async addWidget(scope: DashboardScope, widget: Json, token?: TokenArg) {
    return E(
      R.DashboardLayout,
      await this.request("/dashboard-layouts/widgets", {
        method: "POST",
        body: { scope, widget },
        headers: optionalEither(token),
      }),
    );
  }

  async updateWidget(id: string, patch: { title?: string; settings?: unknown; enabled?: boolean }, options?: TokenOptions) {
    return E(
      R.DashboardLayout,
      await this.request(`/widgets/${seg(id)}`, { method: "PATCH", body: patch, headers: optionalRecord(options) }),
    );
  }

  async moveWidget(id: string, position: Json, options?: TokenOptions) {
    return E(
      R.DashboardLayout,
      await this.request(`/widgets/${seg(id)}/position`, {
        method: "PUT",
        body: { position },
        headers: optionalRecord(options),
      }),
    );
  }

  async deleteWidget(id: string, options?: TokenOptions) {
    return E(
      R.DashboardLayout,
      await this.request(`/widgets/${seg(id)}`, { method: "DELETE", headers: optionalRecord(options) }),
    );
  }

  async publishDashboardLayout(scope: DashboardScope, token?: TokenArg) {
    return E(
      R.DashboardLayout,
      await this.request("/dashboard-layouts/publish", { method: "POST", body: scope, headers: optionalEither(token) }),
    );
  }

  async discardDashboardDraft(scope: DashboardScope, token?: TokenArg) {
    return E(
      R.DashboardLayout,
      await this.request("/dashboard-layouts/draft", { method: "DELETE", body: scope, headers: optionalEither(token) }),
    );
  }

  // --- external connections ------------------------------------------------------------

  async listIntegrations(token: string) {
    return EL(R.Integration, await this.request("/integrations", { headers: requiredToken(token) }));
  }

  async createIntegration(input: { type: string; config: unknown }, token: string) {
    return E(
      R.Integration,
      await this.request("/integrations", {
        method: "POST",
        body: { type: input.type, config: input.config },
        headers: requiredToken(token),
      }),
    );
  }

  async updateIntegration(id: string, patch: { name?: string; config?: unknown }, token: string) {
    return E(
      R.Integration,
      await this.request(`/integrations/${seg(id)}`, { method: "PATCH", body: patch, headers: requiredToken(token) }),
    );
  }

  async deleteIntegration(id: string, token: string) {
    return E(
      R.IntegrationDeleteResult,
      await this.request(`/integrations/${seg(id)}`, { method: "DELETE", headers: requiredToken(token) }),
    );
  }

  async testIntegration(id: string, token: string) {
    return E(
      R.IntegrationTestResult,
      await this.request(`/integrations/${seg(id)}/test`, { method: "POST", headers: requiredToken(token) }),
    );
  }

  async resolvePcaKantineClientId(schoolNumber: string, token: string) {
    return E(
      R.PcaKantineClientInfo,
      await this.request("/integrations/pca-kantine/client-id", {
        method: "POST",
        body: { schoolNumber },
        headers: requiredToken(token),
      }),
    );
  }

  // --- notes -------------------------------------------------------------------------------

  async listNoteBoardItems(boardId: string) {
    return EL(R.NoteBoardItem, await this.request(`/note-boards/${seg(boardId)}/items`));
  }

  async createNoteBoardItem(boardId: string, input: { text: string; color?: string }, token?: string | null) {
    return E(
      R.NoteBoardItem,
      await this.request(`/note-boards/${seg(boardId)}/items`, {
        method: "POST",
        body: input,
        headers: optionalText(token),
      }),
    );
  }

  async updateNoteBoardItem(id: string, patch: { text?: string; color?: string }, token?: string | null) {
    return E(
      R.NoteBoardItem,
      await this.request(`/note-board-items/${seg(id)}`, { method: "PATCH", body: patch, headers: optionalText(token) }),
    );
  }

  async archiveNoteBoardItem(id: string, token: string) {
    return E(
      R.NoteBoardItem,
      await this.request(`/note-board-items/${seg(id)}/archive`, { method: "POST", headers: requiredToken(token) }),
    );
  }

  async deleteNoteBoardItem(id: string, token: string) {
    return E(
      R.NoteBoardItem,
      await this.request(`/note-board-items/${seg(id)}`, { method: "DELETE", headers: requiredToken(token) }),
    );
  }

  // --- weather and football ------------------------------------------------------------

  async searchWeatherLocations(q: string) {
    return EL(R.WeatherLocation, await this.request(`/weather/locations/search${buildQuery([["q", q, true]])}`));
  }

  async listWeatherLocations() {
    return EL(R.WeatherLocation, await this.request("/weather/locations"));
  }

  async refreshWeatherLocation(id: string) {
    return E(R.WeatherLocation, await this.request(`/weather/locations/${seg(id)}/refresh`, { method: "POST" }));
  }

  async listWeatherPollenRegions() {
    return EL(R.PollenRegion, await this.request("/weather/pollen-regions"));
  }

  async searchWeatherWarningRegions(q: string) {
    return EL(R.WarningRegion, await this.request(`/weather/warning-regions/search${buildQuery([["q", q, true]])}`));
  }

  async getFootballMatches(date: string) {
    return E(R.FootballMatchDay, await this.request(`/football/matches${buildQuery([["date", date, true]])}`));
  }

  async refreshFootballMatches(date: string) {
    return E(R.FootballMatchDay, await this.request("/football/matches/refresh", { method: "POST", body: { date } }));
  }

  // --- calendars ---------------------------------------------------------------------------

  async listCalendars() {
    return EL(R.Calendar, await this.request("/calendars"));
  }

  async getCalendar(id: string) {
    return E(R.Calendar, await this.request(`/calendars/${seg(id)}`));
  }

  async createCalendar(input: Json, token: string) {
    return E(R.Calendar, await this.request("/calendars", { method: "POST", body: input, headers: requiredToken(token) }));
  }

  async updateCalendar(id: string, patch: Json, token: string) {
    return E(
      R.Calendar,
      await this.request(`/calendars/${seg(id)}`, { method: "PATCH", body: patch, headers: requiredToken(token) }),
    );
  }

  async deleteCalendar(id: string, token: string) {
    return E(R.Calendar, await this.request(`/calendars/${seg(id)}`, { method: "DELETE", headers: requiredToken(token) }));
  }

  async replaceCalendarAccess(id: string, access: Json[], token: string) {
    return EL(
      R.CalendarAccess,
      await this.request(`/calendars/${seg(id)}/access`, { method: "PUT", body: access, headers: requiredToken(token) }),
    );
  }

  async listCalendarEvents(filters: CalendarEventFilters = {}) {
    const q = buildQuery([
      ["from", filters.from],
      ["to", filters.to],
      ["calendarId", filters.calendarId],
      ["userId", filters.userId],
      ["familyOnly", filters.familyOnly],
      ["dedupeRecurring", filters.dedupeRecurring],
      ["limit", filters.limit],
    ]);
    return EL(R.CalendarEvent, await this.request(`/calendar/events${q}`));
  }

  async createCalendarEvent(input: Json, token?: string | null) {
    return E(
      R.CalendarEvent,
      await this.request("/calendar/events", { method: "POST", body: input, headers: optionalText(token) }),
    );
  }

  async updateCalendarEvent(id: string, patch: Json, token?: string | null) {
    return E(
      R.CalendarEvent,
      await this.request(`/calendar/events/${seg(id)}`, { method: "PATCH", body: patch, headers: optionalText(token) }),
    );
  }

  async deleteCalendarEvent(id: string, recurrenceEditScope?: string, token?: string | null) {
    const q = buildQuery([["recurrenceEditScope", recurrenceEditScope]]);
    return E(
      R.CalendarEvent,
      await this.request(`/calendar/events/${seg(id)}${q}`, { method: "DELETE", headers: optionalText(token) }),
    );
  }

  async syncCalendar(id: string, token: string) {
    return E(R.Calendar, await this.request(`/calendars/${seg(id)}/sync`, { method: "POST", headers: requiredToken(token) }));
  }

  async googleCalendarAuthUrl(input: { redirectUri: string; accountId?: string }, token: string) {
    const q = buildQuery([
      ["redirectUri", input.redirectUri, true],
      ["accountId", input.accountId],
    ]);
    const raw = await this.request(`/calendar/google/auth-url${q}`, { headers: requiredToken(token) });
    const data = O(
      "PELLORA_GOOGLE_AUTH_URL_INVALID",
      raw,
      (d) => typeof d.authUrl === "string" && typeof d.state === "string" && typeof d.redirectUri === "string",
    );
    return data as { authUrl: string; state: string; redirectUri: string } & Json;
  }

  async googleCalendarOAuthStatus(state: string, token: string) {
    const q = buildQuery([["state", state, true]]);
    const raw = await this.request(`/calendar/google/callback-status${q}`, { headers: requiredToken(token) });
    return O("PELLORA_GOOGLE_OAUTH_STATUS_INVALID", raw, (d) => typeof d.status === "string") as { status: string };
  }

  async connectGoogleCalendar(input: { code: string; redirectUri: string; state?: string }, token: string) {
    const raw = await this.request("/calendar/google/connect", {
      method: "POST",
      body: input,
      headers: requiredToken(token),
    });
    const data = O(
      "PELLORA_GOOGLE_CONNECT_INVALID",
      raw,
      (d) =>
        typeof d.accountId === "string" && typeof d.externalAccountId === "string" && typeof d.displayName === "string",
    );
    return {
      accountId: data.accountId as string,
      externalAccountId: data.externalAccountId as string,
      displayName: data.displayName as string,
    };
  }

  async listGoogleCalendars(accountId: string, token: string) {
    return DL(
      R.GoogleCalendarCandidate,
      await this.request(`/calendar/google/accounts/${seg(accountId)}/calendars`, { headers: requiredToken(token) }),
    );
  }

  async importGoogleCalendars(calendars: Json[], token: string) {
    return EL(
      R.Calendar,
      await this.request("/calendar/google/import", {
        method: "POST",
        body: { provider: "GOOGLE", calendars },
        headers: requiredToken(token),
      }),
    );
  }

  // --- system --------------------------------------------------------------------------------

  async systemDiagnostics(token: string) {
    return O("PELLORA_DIAGNOSTICS_INVALID", await this.request("/system/diagnostics", { headers: requiredToken(token) }));
  }

  async listBackups(token: string) {
    return A("PELLORA_BACKUPS_INVALID", await this.request("/backup", { headers: requiredToken(token) }));
  }

  async createBackup(token: string) {
    return O("PELLORA_BACKUP_INVALID", await this.request("/backup", { method: "POST", headers: requiredToken(token) }));
  }

  async restoreBackup(filePath: string, token: string) {
    return O(
      "PELLORA_RESTORE_INVALID",
      await this.request("/backup/restore", { method: "POST", body: { filePath }, headers: requiredToken(token) }),
    );
  }

  async getUpdateState(token: string) {
    return O("PELLORA_UPDATE_STATE_INVALID", await this.request("/update/state", { headers: requiredToken(token) }));
  }

  async startUpdateInstall(token: string) {
    return O(
      "PELLORA_UPDATE_INSTALL_INVALID",
      await this.request("/update/install", { method: "POST", headers: requiredToken(token) }),
    );
  }

  async getUpdateInstallStatus(token: string) {
    return O(
      "PELLORA_UPDATE_STATUS_INVALID",
      await this.request("/update/install-status", { headers: requiredToken(token) }),
    );
  }

  async restartForUpdate(token: string) {
    return O(
      "PELLORA_UPDATE_RESTART_INVALID",
      await this.request("/update/restart", { method: "POST", headers: requiredToken(token) }),
    );
  }

  async restartSystem(token: string) {
    return O(
      "PELLORA_RESTART_INVALID",
      await this.request("/settings/restart", { method: "POST", headers: requiredToken(token) }),
    );
  }

  async shutdownSystem(pin: string, token: string) {
    return O(
      "PELLORA_SHUTDOWN_INVALID",
      await this.request("/settings/shutdown", { method: "POST", body: { pin }, headers: requiredToken(token) }),
    );
  }

  async retryFailedSync(token: string) {
    return O(
      "PELLORA_SYNC_RETRY_INVALID",
      await this.request("/sync/retry-failed", { method: "POST", headers: requiredToken(token) }),
    );
  }

  async listSyncJobs(filters: SyncJobFilters, token: string) {
    const q = buildQuery([
      ["status", filters.status],
      ["provider", filters.provider],
      ["entityType", filters.entityType],
      ["operation", filters.operation],
      ["limit", filters.limit],
    ]);
    return check(R.listEnvelope(R.SyncJob), await this.request(`/sync/jobs${q}`, { headers: requiredToken(token) }));
  }

  async listSystemLogs(filters: SystemLogFilters, token: string) {
    const q = buildQuery([
      ["component", typeof filters.component === "string" ? [filters.component] : filters.component],
      ["severity", typeof filters.severity === "string" ? [filters.severity] : filters.severity],
      ["query", filters.query],
      ["from", filters.from],
      ["to", filters.to],
      ["limit", filters.limit],
      ["cursor", filters.cursor],
    ] satisfies QueryPart[]);
    const raw = await this.request(`/system-logs${q}`, { headers: requiredToken(token) });
    return check(R.pagedEnvelope(R.SystemLogEntry), raw);
  }

  // --- passkeys ------------------------------------------------------------------------------

  async listPasskeys(userId: string, token: string) {
    return EL(R.PasskeyCredential, await this.request(`/users/${seg(userId)}/passkeys`, { headers: requiredToken(token) }));
  }

  async beginPasskeyRegistration(input: { userId: string; preferredAuthenticatorType?: string }, token: string) {
    const body: Json = { userId: input.userId };
    if (input.preferredAuthenticatorType !== undefined) body.preferredAuthenticatorType = input.preferredAuthenticatorType;
    return D(
      R.PasskeyCeremony,
      await this.request("/auth/passkeys/registration/options", { method: "POST", body, headers: requiredToken(token) }),
    );
  }

  async verifyPasskeyRegistration(input: { ceremonyId: string; response: unknown; label?: string }, token: string) {
    return D(
      R.PasskeyRegistrationResult,
      await this.request("/auth/passkeys/registration/verify", {
        method: "POST",
        body: input,
        headers: requiredToken(token),
      }),
    );
  }

  async beginPasskeyAuthentication(input: {
    kioskSessionId: string;
    userId?: string;
    preferredAuthenticatorType?: string;
  }) {
    return D(
      R.PasskeyCeremony,
      await this.request("/auth/passkeys/authentication/options", { method: "POST", body: input }),
    );
  }

  async verifyPasskeyAuthentication(input: { ceremonyId: string; kioskSessionId: string; response: unknown }) {
    return D(
      R.PasskeyAuthenticationResult,
      await this.request("/auth/passkeys/authentication/verify", { method: "POST", body: input }),
    );
  }

  async renamePasskey(userId: string, credentialId: string, label: string, token: string) {
    return E(
      R.PasskeyCredential,
      await this.request(`/users/${seg(userId)}/passkeys/${seg(credentialId)}`, {
        method: "PATCH",
        body: { label },
        headers: requiredToken(token),
      }),
    );
  }

  async revokePasskey(userId: string, credentialId: string, token: string) {
    return E(
      R.PasskeyCredential,
      await this.request(`/users/${seg(userId)}/passkeys/${seg(credentialId)}/revoke`, {
        method: "POST",
        headers: requiredToken(token),
      }),
    );
  }

  // --- tasks -----------------------------------------------------------------------------------

  async listTasks(filters: TaskFilters = {}) {
    const q = buildQuery([
      ["status", filters.status],
      ["date", filters.date],
      ["assigneeId", filters.assigneeId],
      ["visibleAt", filters.visibleAt],
    ]);
    return DL(R.Task, await this.request(`/tasks${q}`));
  }

  async listTaskTemplates(token: string) {
    return DL(R.TaskTemplate, await this.request("/task-templates", { headers: requiredToken(token) }));
  }

  async createTaskTemplate(input: R.TaskTemplateInput, token: string) {
    return D(
      R.TaskTemplate,
      await this.request("/task-templates", { method: "POST", body: input, headers: requiredToken(token) }),
    );
  }

  async updateTaskTemplate(id: string, input: R.TaskTemplateInput, token: string) {
    return D(
      R.TaskTemplate,
      await this.request(`/task-templates/${seg(id)}`, { method: "PATCH", body: input, headers: requiredToken(token) }),
    );
  }

  async getTask(id: string) {
    return D(R.Task, await this.request(`/tasks/${seg(id)}`));
  }

  async createTask(input: Json, options?: TokenOptions) {
    return D(R.Task, await this.request("/tasks", { method: "POST", body: input, headers: optionalRecord(options) }));
  }

  async completeTask(id: string, token?: string | null) {
    return D(R.Task, await this.request(`/tasks/${seg(id)}/complete`, { method: "POST", headers: optionalText(token) }));
  }

  async reopenTaskCompletion(id: string, token?: string | null) {
    return D(R.Task, await this.request(`/tasks/${seg(id)}/complete`, { method: "DELETE", headers: optionalText(token) }));
  }

  async claimTask(id: string, token?: string | null) {
    return D(R.Task, await this.request(`/tasks/${seg(id)}/claim`, { method: "POST", headers: optionalText(token) }));
  }

  async verifyTask(id: string, stars?: number, token?: string | null) {
    const body: Json = stars === undefined ? {} : { stars };
    return D(
      R.Task,
      await this.request(`/tasks/${seg(id)}/verify`, { method: "POST", body, headers: optionalText(token) }),
    );
  }

  async updateTask(id: string, patch: Json, token: string) {
    return D(R.Task, await this.request(`/tasks/${seg(id)}`, { method: "PATCH", body: patch, headers: requiredToken(token) }));
  }

  async deleteTask(id: string, token: string) {
    return D(R.Task, await this.request(`/tasks/${seg(id)}`, { method: "DELETE", headers: requiredToken(token) }));
  }

  // --- timetables ----------------------------------------------------------------------------

  async listTimetables(filters: { userId: string; date?: string }) {
    const q = buildQuery([
      ["userId", filters.userId, true],
      ["date", filters.date],
    ]);
    return EL(R.TimetableSummary, await this.request(`/timetables${q}`));
  }

  async getTimetableSuggestions(options?: TokenOptions) {
    return E(R.TimetableSuggestions, await this.request("/timetables/suggestions", { headers: optionalRecord(options) }));
  }

  async createTimetable(input: { personId: string; name: string; validFrom: string }, token: string) {
    return E(
      R.TimetableDetail,
      await this.request("/timetables", { method: "POST", body: input, headers: requiredToken(token) }),
    );
  }

  async deleteTimetable(id: string, token: string): Promise<void> {
    await this.request(`/timetables/${seg(id)}`, { method: "DELETE", headers: requiredToken(token) });
  }

  async updateTimetable(id: string, patch: { name?: string; active?: boolean }, token: string) {
    return E(
      R.Timetable,
      await this.request(`/timetables/${seg(id)}`, { method: "PATCH", body: patch, headers: requiredToken(token) }),
    );
  }

  async getTimetable(id: string, date?: string, token?: TokenArg) {
    const q = buildQuery([["date", date]]);
    return E(R.TimetableDetail, await this.request(`/timetables/${seg(id)}${q}`, { headers: optionalEither(token) }));
  }

  async listTimetableVersions(id: string, token?: TokenArg) {
    return EL(
      R.TimetableVersion,
      await this.request(`/timetables/${seg(id)}/versions`, { headers: optionalEither(token) }),
    );
  }

  async createTimetableVersion(id: string, validFrom: string, token: string) {
    return E(
      R.TimetableVersion,
      await this.request(`/timetables/${seg(id)}/versions`, {
        method: "POST",
        body: { validFrom },
        headers: requiredToken(token),
      }),
    );
  }

  async updateTimetableVersion(id: string, versionId: string, patch: { validTo?: string | null }, token: string) {
    return E(
      R.TimetableVersion,
      await this.request(`/timetables/${seg(id)}/versions/${seg(versionId)}`, {
        method: "PATCH",
        body: patch,
        headers: requiredToken(token),
      }),
    );
  }

  async copyTimetableVersion(id: string, input: { sourceVersionId: string; validFrom: string }, token: string) {
    return E(
      R.TimetableVersion,
      await this.request(`/timetables/${seg(id)}/versions/copy`, {
        method: "POST",
        body: input,
        headers: requiredToken(token),
      }),
    );
  }

  async createTimetableEntry(versionId: string, input: Json, token?: TokenArg) {
    return E(
      R.TimetableEntry,
      await this.request(`/timetable-versions/${seg(versionId)}/entries`, {
        method: "POST",
        body: input,
        headers: optionalEither(token),
      }),
    );
  }

  async updateTimetableEntry(id: string, patch: Json, token?: TokenArg) {
    return E(
      R.TimetableEntry,
      await this.request(`/timetable-entries/${seg(id)}`, { method: "PATCH", body: patch, headers: optionalEither(token) }),
    );
  }

  async deleteTimetableEntry(id: string, token?: TokenArg) {
    return E(
      R.TimetableEntry,
      await this.request(`/timetable-entries/${seg(id)}`, { method: "DELETE", headers: optionalEither(token) }),
    );
  }

  async getUserTimetable(id: string, date?: string, token?: TokenArg) {
    const q = buildQuery([["date", date]]);
    return E(R.EffectiveTimetable, await this.request(`/users/${seg(id)}/timetable${q}`, { headers: optionalEither(token) }));
  }

  async createTimetableSuspension(id: string, input: { from: string; to: string; reason: string }, token: string) {
    return E(
      R.TimetableSuspension,
      await this.request(`/timetables/${seg(id)}/suspensions`, {
        method: "POST",
        body: input,
        headers: requiredToken(token),
      }),
    );
  }

  async listTimetableSuspensions(id: string, token?: TokenArg) {
    return EL(
      R.TimetableSuspension,
      await this.request(`/timetables/${seg(id)}/suspensions`, { headers: optionalEither(token) }),
    );
  }

  async previewTimetableCsv(csv: string, token: string) {
    return E(
      R.TimetableCsvPreview,
      await this.request("/timetables/csv/preview", { method: "POST", body: { csv }, headers: requiredToken(token) }),
    );
  }

  async importTimetableCsv(
    input: { timetableId?: string; personId?: string; name?: string; validFrom: string; csv: string },
    token: string,
  ) {
    return E(
      R.TimetableDetail,
      await this.request("/timetables/csv/import", { method: "POST", body: input, headers: requiredToken(token) }),
    );
  }

  /** The CSV of one version as text; a failed status is a plain "PELLORA_API_<status>" error. */
  async exportTimetableCsv(id: string, versionId: string, token: string): Promise<string> {
    const url = `${this.baseUrl}/timetables/${seg(id)}/export.csv${buildQuery([["versionId", versionId, true]])}`;
    const response = await this.fetchImpl(url, { headers: requiredToken(token) });
    if (response.status < 200 || response.status > 299) throw new Error(`PELLORA_API_${response.status}`);
    return response.text();
  }

  // --- routines ----------------------------------------------------------------------------------

  async listRoutines(filters: RoutineFilters = {}) {
    const q = buildQuery([
      ["date", filters.date],
      ["assigneeId", filters.assigneeId],
    ]);
    return DL(R.RoutineInstance, await this.request(`/routines${q}`));
  }

  async completeRoutineStep(id: string, stepId: string, token?: string | null) {
    return D(
      R.RoutineInstance,
      await this.request(`/routines/${seg(id)}/steps/${seg(stepId)}/complete`, {
        method: "POST",
        headers: optionalText(token),
      }),
    );
  }

  async reopenRoutineStep(id: string, stepId: string, token?: string | null) {
    return D(
      R.RoutineInstance,
      await this.request(`/routines/${seg(id)}/steps/${seg(stepId)}/complete`, {
        method: "DELETE",
        headers: optionalText(token),
      }),
    );
  }

  async verifyRoutine(id: string, userId: string, token: string) {
    return D(
      R.RoutineInstance,
      await this.request(`/routines/${seg(id)}/verify`, { method: "POST", body: { userId }, headers: requiredToken(token) }),
    );
  }

  async listRoutineTemplates(token: string) {
    return DL(R.RoutineTemplate, await this.request("/routine-templates", { headers: requiredToken(token) }));
  }

  async getRoutineTemplate(id: string, token: string) {
    return D(R.RoutineTemplate, await this.request(`/routine-templates/${seg(id)}`, { headers: requiredToken(token) }));
  }

  async createRoutineTemplate(input: Json, token: string) {
    return D(
      R.RoutineTemplate,
      await this.request("/routine-templates", { method: "POST", body: input, headers: requiredToken(token) }),
    );
  }

  async updateRoutineTemplate(id: string, patch: Json, token: string) {
    return D(
      R.RoutineTemplate,
      await this.request(`/routine-templates/${seg(id)}`, { method: "PATCH", body: patch, headers: requiredToken(token) }),
    );
  }

  async deleteRoutineTemplate(id: string, token: string) {
    return D(
      R.RoutineTemplate,
      await this.request(`/routine-templates/${seg(id)}`, { method: "DELETE", headers: requiredToken(token) }),
    );
  }
}
