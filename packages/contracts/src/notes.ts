// Records of the note boards: the sticky notes ("Zettel") and the notes widget's render data.
import { z } from "zod/mini";

import { Id } from "./blocks";

export const NOTE_COLORS = ["YELLOW", "MINT", "ROSE", "SKY", "LAVENDER", "APRICOT"] as const;
export const NoteColor = z.enum(NOTE_COLORS);
export type NoteColor = z.infer<typeof NoteColor>;

export const NoteBoardItem = z.object({
  id: Id,
  familyId: Id,
  boardId: Id,
  text: z.string().check(z.minLength(1)),
  color: NoteColor,
  status: z.enum(["OPEN", "ARCHIVED"]),
  createdByUserId: z.nullable(Id),
  createdByDisplayName: z.optional(z.nullable(z.string().check(z.minLength(1)))),
  createdAt: z.string(),
  updatedAt: z.string(),
  archivedAt: z.nullable(z.string()),
});
export type NoteBoardItem = z.infer<typeof NoteBoardItem>;

/** A note's text: trimmed, 1 to 180 characters. */
export const NOTE_TEXT_MAX = 180;
const NoteText = z
  .string()
  .check(
    z.trim(),
    z.minLength(1, "Die Notiz darf nicht leer sein."),
    z.maxLength(NOTE_TEXT_MAX, `Die Notiz darf höchstens ${NOTE_TEXT_MAX} Zeichen haben.`),
  );

export const CreateNoteBoardItemInput = z.object({ text: NoteText, color: z.optional(NoteColor) });
export const UpdateNoteBoardItemInput = z.object({ text: z.optional(NoteText), color: z.optional(NoteColor) });

export const NotesBoardRenderData = z.object({
  boardId: Id,
  items: z.array(NoteBoardItem),
  generatedAt: z.string(),
});
export type NotesBoardRenderData = z.infer<typeof NotesBoardRenderData>;
