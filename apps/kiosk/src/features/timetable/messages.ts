// German texts for failed timetable calls.
import { coreErrorText } from "../../api/errors";

export const LOAD_FAILED = "Der Stundenplan konnte nicht geladen werden.";
export const SAVE_FAILED = "Der Stundenplan konnte nicht gespeichert werden.";

const SAVE_ERRORS: Record<string, string> = {
  PARENT_SESSION_MISSING: "Bitte zuerst als Elternteil anmelden.",
  FORBIDDEN: "Keine Berechtigung für diesen Stundenplan.",
  TIMETABLE_VERSION_MISSING: "Keine Version zum Speichern gefunden.",
};

/** The line under an editor's buttons for a failed save: the editor's own codes in German, else the failure's line. */
export function saveErrorText(error: unknown): string {
  const message = error instanceof Error ? error.message : "";
  return Object.prototype.hasOwnProperty.call(SAVE_ERRORS, message)
    ? SAVE_ERRORS[message]!
    : coreErrorText(error, SAVE_FAILED);
}
