// Every key of the query cache, in one table. A key's first part is its group: invalidating
// `[group]` refreshes every query of that group (the live refresh works this way), so the
// values stay exactly as they are.

/** The first parts of the keys, by which whole groups are invalidated. */
export type QueryGroup =
  | "setup"
  | "health"
  | "profiles"
  | "users"
  | "family-settings"
  | "dashboard"
  | "dashboard-layout"
  | "widgets"
  | "tasks"
  | "task"
  | "routines"
  | "routine-templates"
  | "routine-template"
  | "calendars"
  | "calendar"
  | "calendar-events"
  | "timetables"
  | "timetable"
  | "timetable-suggestions"
  | "integrations"
  | "weather-locations"
  | "weather-warning-regions"
  | "weather-pollen-regions"
  | "football"
  | "face-identities"
  | "face-enrollment"
  | "passkeys"
  | "sync-jobs"
  | "audit-logs"
  | "system-logs"
  | "system-diagnostics"
  | "runtime-diagnostics"
  | "windows-prerequisites"
  | "vision-status"
  | "update-state"
  | "update-install-status"
  | "backups";

export const queryKeys = {
  /** A whole group: invalidating it refreshes every query whose key begins with `group`. */
  group: (group: QueryGroup) => [group] as const,

  // family and people
  setup: () => ["setup"] as const,
  setupAttempt: (attempt: number) => ["setup", attempt] as const,
  health: () => ["health"] as const,
  profiles: () => ["profiles"] as const,
  users: () => ["users"] as const,
  familySettings: () => ["family-settings"] as const,

  // dashboards
  dashboard: () => ["dashboard"] as const,
  familyDashboard: () => ["dashboard", "family"] as const,
  userDashboard: (userId: string) => ["dashboard", "user", userId] as const,
  personalDashboard: (userId: string | null | undefined) => ["dashboard", "personal", userId ?? "none"] as const,
  dashboardLayout: () => ["dashboard-layout"] as const,
  dashboardDraft: (scopeKey: string) => ["dashboard-layout", scopeKey, "DRAFT"] as const,
  widgetCatalog: () => ["widgets", "catalog"] as const,

  // tasks and routines
  tasks: () => ["tasks"] as const,
  adminTasks: () => ["tasks", "admin"] as const,
  task: (taskId: string | undefined) => ["task", taskId] as const,
  routineTemplates: () => ["routine-templates"] as const,
  routineTemplate: (routineId: string | undefined) => ["routine-template", routineId] as const,

  // calendars
  calendars: () => ["calendars"] as const,
  calendar: (calendarId: string | undefined) => ["calendar", calendarId] as const,
  calendarEvents: () => ["calendar-events"] as const,
  calendarEventsIn: (calendarId: string, view: string, from: string, to: string) =>
    ["calendar-events", calendarId, view, from, to] as const,
  familyCalendarEvents: (from: string, to: string) => ["calendar-events", "family", from, to] as const,
  /** A Google sign-in's status; `name` tells the form's sign-in from a reconnect. */
  oauthStatus: (name: string, state: string | null) => [name, state] as const,

  // timetables
  timetables: () => ["timetables"] as const,
  /** The timetables a board widget offers: the person's or "family", then their owners. */
  boardTimetables: (scope: string, owners: readonly string[]) => ["timetables", scope, ...owners] as const,
  adminTimetables: (today: string, profileIds: readonly string[]) =>
    ["timetables", "admin", today, ...profileIds] as const,
  profileTimetables: (profileId: string) => ["timetables", "profile", profileId] as const,
  timetable: (timetableId: string) => ["timetable", timetableId] as const,
  timetableOn: (timetableId: string, date: string) => ["timetable", timetableId, date] as const,
  userTimetable: (personId: string) => ["timetable", "user", personId] as const,
  userTimetableOn: (personId: string, date: string) => ["timetable", "user", personId, date] as const,
  timetableSuggestions: () => ["timetable-suggestions"] as const,
  parentTimetableSuggestions: () => ["timetable-suggestions", "parent"] as const,
  personTimetableSuggestions: (personId: string) => ["timetable-suggestions", personId] as const,

  // integrations, weather, football
  integrations: () => ["integrations"] as const,
  weatherLocations: () => ["weather-locations"] as const,
  weatherLocationSearch: (term: string) => ["weather-locations", "search", term] as const,
  weatherWarningRegionSearch: (term: string) => ["weather-warning-regions", "search", term] as const,
  weatherPollenRegions: () => ["weather-pollen-regions"] as const,
  footballMatches: (date: string) => ["football", "matches", date] as const,

  // access
  faceIdentities: (userId: string) => ["face-identities", userId] as const,
  faceEnrollment: (enrollmentId: string | undefined) => ["face-enrollment", enrollmentId] as const,
  passkeys: (userId: string) => ["passkeys", userId] as const,

  // system
  syncJobs: () => ["sync-jobs"] as const,
  syncJobsBy: <F>(filter: F) => ["sync-jobs", filter] as const,
  auditLogs: <F>(filter: F) => ["audit-logs", filter] as const,
  systemLogs: <F>(filter: F) => ["system-logs", filter] as const,
  systemDiagnostics: () => ["system-diagnostics"] as const,
  runtimeDiagnostics: () => ["runtime-diagnostics"] as const,
  windowsPrerequisites: () => ["windows-prerequisites"] as const,
  visionStatus: () => ["vision-status"] as const,
  updateState: () => ["update-state"] as const,
  updateInstallStatus: () => ["update-install-status"] as const,
  backups: () => ["backups"] as const,
};
