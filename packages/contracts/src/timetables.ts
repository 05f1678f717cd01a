// Records of timetables, their versions, entries, suspensions and the CSV import.
//
// Until this area's pages give a record its full set of fields and bounds, it only requires
// a JSON object and keeps what the core sent, so an answer that is not an object still fails.
import { areaRecord } from "./areaRecord";

export const TimetableSummary = areaRecord();
export const TimetableSuggestions = areaRecord();
export const TimetableDetail = areaRecord();
export const Timetable = areaRecord();
export const TimetableVersion = areaRecord();
export const TimetableEntry = areaRecord();
export const EffectiveTimetable = areaRecord();
export const TimetableSuspension = areaRecord();
export const TimetableCsvPreview = areaRecord();
