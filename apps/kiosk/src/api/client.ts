// The client for the core's HTTP API: one plain object made of the method groups of every area
// (`./<area>.ts`), all over the one request routine in `./http.ts`. A new endpoint goes into its
// area's group; a new area adds its group here (and to `CORE_API_AREAS`).
import { authApi } from "./auth";
import { boardApi } from "./board";
import { calendarApi } from "./calendar";
import { footballApi } from "./football";
import { type CoreApiClientOptions, CoreHttp } from "./http";
import { integrationsApi } from "./integrations";
import { kioskApi } from "./kiosk";
import { notesApi } from "./notes";
import { passkeysApi } from "./passkeys";
import { peopleApi } from "./people";
import { routinesApi } from "./routines";
import { setupApi } from "./setup";
import { systemApi } from "./system";
import { tasksApi } from "./tasks";
import { timetablesApi } from "./timetables";
import { visionApi } from "./vision";
import { weatherApi } from "./weather";

export type { DashboardScope } from "./board";
export type { CalendarEventFilters } from "./calendar";
export type { CoreApiClientOptions, FetchImpl, OptionalToken, RequestOptions, Unchecked } from "./http";
export type { RoutineFilters } from "./routines";
export type { AuditLogFilters, SyncJobFilters, SystemLogFilters } from "./system";
export type { TaskFilters } from "./tasks";

/** Every area's method group, by area (a method name belongs to one area only). */
export const CORE_API_AREAS = {
  setup: setupApi,
  kiosk: kioskApi,
  people: peopleApi,
  auth: authApi,
  passkeys: passkeysApi,
  vision: visionApi,
  board: boardApi,
  integrations: integrationsApi,
  notes: notesApi,
  weather: weatherApi,
  football: footballApi,
  calendar: calendarApi,
  system: systemApi,
  tasks: tasksApi,
  timetables: timetablesApi,
  routines: routinesApi,
} as const;

/** A client for the core at `options.baseUrl`: the methods of every area over one transport. */
export function createCoreApiClient(options: CoreApiClientOptions) {
  const http = new CoreHttp(options);
  const a = CORE_API_AREAS;
  return {
    /** Base of every request, e.g. "http://127.0.0.1:4317/api/v1", read at the moment of the call. */
    get baseUrl(): string {
      return http.baseUrl;
    },
    /** The shared request routine (for a call no area has a method for yet). */
    request: http.request.bind(http),
    ...a.setup(http),
    ...a.kiosk(http),
    ...a.people(http),
    ...a.auth(http),
    ...a.passkeys(http),
    ...a.vision(http),
    ...a.board(http),
    ...a.integrations(http),
    ...a.notes(http),
    ...a.weather(http),
    ...a.football(http),
    ...a.calendar(http),
    ...a.system(http),
    ...a.tasks(http),
    ...a.timetables(http),
    ...a.routines(http),
  };
}

export type CoreApiClient = ReturnType<typeof createCoreApiClient>;
