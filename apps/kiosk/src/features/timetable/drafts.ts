// The three hand-over records of the timetable flow (list -> import -> editor), kept in the tab's
// session storage and passed along as the router's navigation state.
import { LocalDate, TimetablePreviewEntry } from "@pellora/contracts";
import { z } from "zod/mini";

export const CREATE_DRAFT_KEY = "pellora:timetable-create-draft";
export const IMPORT_SETUP_KEY = "pellora:timetable-import-setup";
export const IMPORT_DRAFT_KEY = "pellora:timetable-import-draft";

const Filled = z.string().check(z.minLength(1));

export const TimetableCreateDraft = z.object({
  kind: z.literal("timetable-create-draft"),
  personId: Filled,
  personName: z._default(z.string(), ""),
  name: Filled,
  validFrom: LocalDate,
});
export type TimetableCreateDraft = z.infer<typeof TimetableCreateDraft>;

export const TimetableImportSetup = z
  .object({
    kind: z.literal("timetable-import-setup"),
    personId: z._default(z.string(), ""),
    personName: z._default(z.string(), ""),
    name: z._default(z.string(), ""),
    validFrom: LocalDate,
    timetableId: z.optional(z.string()),
    targetLabel: z.optional(z.enum(["neu", "bestehend"])),
  })
  .check(z.refine((s) => Boolean(s.timetableId) || (s.personId !== "" && s.name !== "")));
export type TimetableImportSetup = z.infer<typeof TimetableImportSetup>;

export const TimetableImportDraft = z.object({
  kind: z.literal("timetable-import-draft"),
  personId: z._default(z.string(), ""),
  name: z._default(z.string(), ""),
  validFrom: LocalDate,
  entries: z.array(TimetablePreviewEntry),
  timetableId: z.optional(z.string()),
});
export type TimetableImportDraft = z.infer<typeof TimetableImportDraft>;

export const DISCARDED_DRAFT_NOTICE =
  "Ein gespeicherter Entwurf war beschädigt oder stammt aus einer älteren Version und wurde verworfen.";

function storage(): Storage | null {
  try {
    return typeof sessionStorage === "undefined" ? null : sessionStorage;
  } catch {
    return null;
  }
}

/**
 * Keys whose stored record was found damaged and removed in this page's life: the page that
 * found it may be mounted again (a guard that waits for permissions, say), and must still say so.
 */
const discarded = new Set<string>();

function removeStored(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // Nothing stored, nothing to remove.
  }
}

export function writeDraft(key: string, record: object): void {
  discarded.delete(key);
  try {
    storage()?.setItem(key, JSON.stringify(record));
  } catch {
    // A tab that refuses storage still hands the record over as navigation state.
  }
}

export function removeDrafts(...keys: string[]): void {
  for (const key of keys) {
    discarded.delete(key);
    removeStored(key);
  }
}

export interface DraftRead<T> {
  value: T | null;
  /** Set when a stored record could not be used and was removed. */
  notice: string | null;
}

/**
 * The record for a page: the navigation state when it is valid, else the stored JSON when it
 * is valid. A stored text that does not parse or no longer fits the record is removed, and the
 * page is told so it can say that the draft was discarded.
 */
export function readDraft<T extends z.ZodMiniType>(
  schema: T,
  key: string,
  navigationState: unknown,
): DraftRead<z.output<T>> {
  const fromState = schema.safeParse(navigationState);
  if (fromState.success) return { value: fromState.data, notice: null };
  let text: string | null;
  try {
    text = storage()?.getItem(key) ?? null;
  } catch {
    text = null;
  }
  if (text === null) return { value: null, notice: discarded.has(key) ? DISCARDED_DRAFT_NOTICE : null };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    parsed = undefined;
  }
  const fromStorage = schema.safeParse(parsed);
  if (fromStorage.success) {
    discarded.delete(key);
    return { value: fromStorage.data, notice: null };
  }
  removeStored(key);
  discarded.add(key);
  return { value: null, notice: DISCARDED_DRAFT_NOTICE };
}

/** The create draft, with its keys in the stored order. */
export const createDraft = (personId: string, personName: string, name: string, validFrom: string) => ({
  kind: "timetable-create-draft" as const,
  personId,
  personName,
  name,
  validFrom,
});

/** The import setup for a new timetable or for a new version of `timetableId`. */
export function importSetup(
  personId: string,
  personName: string,
  name: string,
  validFrom: string,
  timetableId?: string,
): TimetableImportSetup {
  const base = { kind: "timetable-import-setup" as const, personId, personName, name, validFrom };
  return timetableId
    ? { ...base, timetableId, targetLabel: "bestehend" as const }
    : { ...base, targetLabel: "neu" as const };
}

/** The import draft handed to the editor. */
export function importDraft(
  setup: TimetableImportSetup,
  entries: TimetableImportDraft["entries"],
): TimetableImportDraft {
  const draft: TimetableImportDraft = {
    kind: "timetable-import-draft",
    personId: setup.personId,
    name: setup.name.trim(),
    validFrom: setup.validFrom,
    entries,
  };
  if (setup.timetableId) draft.timetableId = setup.timetableId;
  return draft;
}
