// Texts of a calendar that several parent pages show, and the access map of the form page.
import type { Calendar, CalendarAccessInput } from "@pellora/contracts";

import { zonedFormat } from "../../../lib/zonedTime";

const dateTime = zonedFormat({ dateStyle: "medium", timeStyle: "short" });

export const formatLocalDateTime = (iso: string): string => {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? iso : dateTime.format(date);
};

export const homeScreenText = (c: Pick<Calendar, "isFamilyCalendar">) =>
  c.isFamilyCalendar ? "Zeige im Homescreen" : "Nicht im Homescreen";

export const writabilityText = (c: Pick<Calendar, "readOnly">) => (c.readOnly ? "Read-only" : "Bearbeitbar");

export function syncLabel(status: string): string {
  if (status === "SYNCED") return "Synchronisiert";
  if (status === "PENDING_CREATE" || status === "PENDING_UPDATE" || status === "PENDING_DELETE")
    return "Änderungen ausstehend";
  if (status === "CONFLICT") return "Konflikt";
  return "Fehler";
}

export function syncErrorText(error: NonNullable<Calendar["lastSyncError"]>): string {
  const head = `Sync-Fehler (${error.category}) am ${formatLocalDateTime(error.at)}`;
  return error.message ? `${head}: ${error.message}` : head;
}

export const needsReconnect = (c: Pick<Calendar, "accountStatus" | "lastSyncError">) =>
  c.accountStatus === "AUTH_REQUIRED" || c.lastSyncError?.category === "AUTH_ERROR";

export type AccessFlag = "canView" | "canCreate" | "canEdit" | "canDelete";
export const ACCESS_FLAGS: readonly { flag: AccessFlag; label: string }[] = [
  { flag: "canView", label: "View" },
  { flag: "canCreate", label: "Create" },
  { flag: "canEdit", label: "Edit" },
  { flag: "canDelete", label: "Delete" },
];

/** The rights per user, in the order users were first loaded or touched. */
export type AccessMap = ReadonlyMap<string, CalendarAccessInput>;

export function accessMapOf(access: readonly CalendarAccessInput[]): AccessMap {
  return new Map(
    access.map((a) => [
      a.userId,
      { userId: a.userId, canView: a.canView, canCreate: a.canCreate, canEdit: a.canEdit, canDelete: a.canDelete },
    ]),
  );
}

/** The map with one flag of one user flipped. */
export function toggleAccess(map: AccessMap, userId: string, flag: AccessFlag): AccessMap {
  const entry = map.get(userId) ?? { userId, canView: false, canCreate: false, canEdit: false, canDelete: false };
  const next = new Map(map);
  next.set(userId, { ...entry, [flag]: !entry[flag] });
  return next;
}

/** The map as sent: only entries with at least one right. */
export function accessList(map: AccessMap): CalendarAccessInput[] {
  return [...map.values()].filter((a) => a.canView || a.canCreate || a.canEdit || a.canDelete);
}
