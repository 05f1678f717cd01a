// The client for the core's HTTP API: one object whose methods come from one file per area
// (`./<area>.ts`), all over the one request routine in `./http.ts`. A new endpoint goes into its
// area's file; a new area adds its file here.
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
export type { CoreApiClientOptions, FetchImpl, RequestOptions, TokenArg, TokenOptions } from "./http";
export type { RoutineFilters } from "./routines";
export type { AuditLogFilters, SyncJobFilters, SystemLogFilters } from "./system";
export type { TaskFilters } from "./tasks";

/** Every area's methods, by area; the client is their union. */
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

type Areas = typeof CORE_API_AREAS;
type UnionToIntersection<U> = (U extends unknown ? (x: U) => void : never) extends (x: infer I) => void ? I : never;
type AreaMethods = UnionToIntersection<ReturnType<Areas[keyof Areas]>>;

// The class gives the client its name and constructor; the interface of the same name gives it
// every area's methods, which the constructor puts on the instance.
// eslint-disable-next-line @typescript-eslint/no-empty-object-type, @typescript-eslint/no-unsafe-declaration-merging
export interface CoreApiClient extends AreaMethods {}

// eslint-disable-next-line @typescript-eslint/no-unsafe-declaration-merging
export class CoreApiClient {
  /** The shared request routine (for a call no area has a method for yet). */
  readonly request: CoreHttp["request"];

  private readonly http: CoreHttp;

  /** Base of every request, e.g. "http://127.0.0.1:4317/api/v1". */
  get baseUrl(): string {
    return this.http.baseUrl;
  }

  /** A method name given by two areas is a programming error and throws here. */
  constructor(options: CoreApiClientOptions) {
    const http = new CoreHttp(options);
    this.http = http;
    this.request = http.request.bind(http);
    const self = this as unknown as Record<string, unknown>;
    for (const [area, build] of Object.entries(CORE_API_AREAS)) {
      for (const [name, method] of Object.entries(build(http))) {
        if (name in self) throw new Error(`core API method ${name} of ${area} is defined twice`);
        self[name] = method;
      }
    }
  }
}
