// German texts for failed timetable calls.

/** The message of an error: the core's own message for its errors, else the error's text. */
export function errorText(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "string" && error) return error;
  return "Unbekannter Fehler.";
}

const SAVE_ERRORS: Record<string, string> = {
  PARENT_SESSION_MISSING: "Bitte zuerst als Elternteil anmelden.",
  FORBIDDEN: "Keine Berechtigung für diesen Stundenplan.",
  TIMETABLE_VERSION_MISSING: "Keine Version zum Speichern gefunden.",
};

/** The line under the parent editor's buttons for a failed save. */
export function saveErrorText(error: unknown): string {
  const message = errorText(error);
  return Object.prototype.hasOwnProperty.call(SAVE_ERRORS, message) ? SAVE_ERRORS[message]! : message;
}
