// Records of the board, tasks, calendars, timetables and the parent area's pages.
//
// Each area's page module gives its record the full set of fields and bounds. Until
// that module lands, the record here only requires a JSON object and keeps what the
// core sent, so an answer that is not an object still fails the call.
import { z } from "zod";
import { User } from "./people";

const areaRecord = () => z.looseObject({});

export const PersonalDashboard = z.looseObject({ user: User });
export type PersonalDashboard = z.infer<typeof PersonalDashboard>;

export const FamilyDashboard = areaRecord();
export const AuditLogEntry = areaRecord();
export const VisionSettings = areaRecord();
export const VisionSettingsUpdate = z.record(z.string(), z.unknown());
export const VisionStatus = areaRecord();
export const SystemLogEntry = areaRecord();
export const FaceIdentity = areaRecord();
export const FaceEnrollmentSession = areaRecord();
export const WidgetCatalogItem = areaRecord();
export const DashboardLayout = areaRecord();
export const Integration = areaRecord();
export const IntegrationDeleteResult = areaRecord();
export const IntegrationTestResult = areaRecord();
export const PcaKantineClientInfo = areaRecord();
export const NoteBoardItem = areaRecord();
export const WeatherLocation = areaRecord();
export const PollenRegion = areaRecord();
export const WarningRegion = areaRecord();
export const FootballMatchDay = areaRecord();
export const Calendar = areaRecord();
export const CalendarAccess = areaRecord();
export const CalendarEvent = areaRecord();
export const GoogleCalendarCandidate = areaRecord();
export const SyncJob = areaRecord();
export const PasskeyCredential = areaRecord();
export const PasskeyCeremony = areaRecord();
export const PasskeyRegistrationResult = areaRecord();
export const PasskeyAuthenticationResult = areaRecord();
export const Task = areaRecord();
export const RoutineInstance = areaRecord();
export const RoutineTemplate = areaRecord();
export const TimetableSummary = areaRecord();
export const TimetableSuggestions = areaRecord();
export const TimetableDetail = areaRecord();
export const Timetable = areaRecord();
export const TimetableVersion = areaRecord();
export const TimetableEntry = areaRecord();
export const EffectiveTimetable = areaRecord();
export const TimetableSuspension = areaRecord();
export const TimetableCsvPreview = areaRecord();

export type AreaRecord = z.infer<ReturnType<typeof areaRecord>>;
