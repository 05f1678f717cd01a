// The note board's rules: who may add and edit, each note's tilt and the paper colours.
import { NOTE_COLORS, type NoteBoardItem, type NoteColor } from "@pellora/contracts";

export const NOTE_TILTS = [-1.5, 1, -0.75, 1.25, -1, 0.5] as const;

/** The tilt in degrees of the note at `index`. */
export const noteTilt = (index: number) => NOTE_TILTS[index % NOTE_TILTS.length]!;

export interface NoteRights {
  sessionToken: string | null;
  canManageNoteBoard: boolean;
  actorUserId: string | null;
}

export const isModerator = (r: NoteRights) => Boolean(r.sessionToken) && r.canManageNoteBoard;

export const mayAdd = (r: NoteRights, allowAnonymous: boolean) =>
  allowAnonymous || isModerator(r) || r.actorUserId !== null;

export const mayEdit = (r: NoteRights, note: Pick<NoteBoardItem, "createdByUserId">) =>
  note.createdByUserId === null || isModerator(r) || note.createdByUserId === r.actorUserId;

/** The light paper tone and the strong accent tone of each note colour. */
export const NOTE_TONES: Record<NoteColor, { paper: string; accent: string }> = {
  YELLOW: { paper: "bg-yellow-100", accent: "bg-yellow-400" },
  MINT: { paper: "bg-emerald-100", accent: "bg-emerald-500" },
  ROSE: { paper: "bg-rose-100", accent: "bg-rose-500" },
  SKY: { paper: "bg-sky-100", accent: "bg-sky-500" },
  LAVENDER: { paper: "bg-violet-100", accent: "bg-violet-500" },
  APRICOT: { paper: "bg-orange-100", accent: "bg-orange-400" },
};

export const toneOf = (color: unknown) =>
  NOTE_TONES[(NOTE_COLORS as readonly unknown[]).includes(color) ? (color as NoteColor) : "YELLOW"];

/** A colour drawn uniformly from the six note colours. */
export const randomNoteColor = (random: () => number = Math.random): NoteColor =>
  NOTE_COLORS[Math.min(NOTE_COLORS.length - 1, Math.floor(random() * NOTE_COLORS.length))]!;

/** The board id to save to: the settings', else the render data's, else "". */
export function targetBoardId(settingsBoardId: unknown, renderBoardId: string | undefined): string {
  if (typeof settingsBoardId === "string" && settingsBoardId !== "") return settingsBoardId;
  return renderBoardId ?? "";
}
