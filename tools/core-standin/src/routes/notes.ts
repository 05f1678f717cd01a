// The note boards: listing a board's open notes, pinning, changing, archiving and deleting.
// Pinning and changing need no login; a session may change only its own notes (or any, with the
// right to manage the board); archiving and deleting need that right.
import { randomUUID } from "node:crypto";

import {
  CreateNoteBoardItemInput,
  listEnvelope,
  NOTE_COLORS,
  NoteBoardItem,
  type NotesBoardRenderData,
  singleEnvelope,
  UpdateNoteBoardItemInput,
} from "@pellora/contracts";

import { ApiFailure, parseBody, type Route, type RouteContext } from "../router";
import type { ApiState } from "../state";
import { allowOnly, announce, holds, sessionOf } from "./members";

const itemAnswer = singleEnvelope(NoteBoardItem);

function noteOf(state: ApiState, id: string): NoteBoardItem {
  const note = state.data.notes.find((n) => n.id === id);
  if (!note) throw new ApiFailure(404, "NOT_FOUND", "Diese Notiz gibt es nicht.");
  return note;
}

/** The open notes of `boardId`, oldest first. */
export function openNotes(state: ApiState, boardId: string): NoteBoardItem[] {
  return state.data.notes.filter((n) => n.boardId === boardId && n.status === "OPEN");
}

/** The board a notes widget shows. */
const boardIdOf = (settings: Record<string, unknown>): string =>
  typeof settings.boardId === "string" && settings.boardId !== "" ? settings.boardId : "default";

export function notesBoardRenderData(state: ApiState, settings: Record<string, unknown>): NotesBoardRenderData {
  const boardId = boardIdOf(settings);
  return { boardId, items: openNotes(state, boardId), generatedAt: new Date(state.now()).toISOString() };
}

/** Open notes one board keeps at most; a further note is refused until some are archived or deleted. */
export const MAX_OPEN_NOTES = 200;

/** The published notes widgets (of every board) that show `boardId`. */
const widgetsShowing = (state: ApiState, boardId: string) =>
  Object.values(state.data.boards).flatMap((pair) =>
    pair.published.widgets.filter((w) => w.widgetType === "notes.board" && boardIdOf(w.settings) === boardId),
  );

/** Whether a published notes widget showing `boardId` lets anyone pin notes without signing in. */
const anonymousAllowed = (state: ApiState, boardId: string): boolean =>
  widgetsShowing(state, boardId).some((w) => w.settings.allowAnonymous === true);

/** Notes go only where a published notes widget shows them: no note is kept for a board nobody sees. */
function requireShownBoard(state: ApiState, boardId: string): void {
  if (widgetsShowing(state, boardId).length === 0) {
    throw new ApiFailure(404, "NOT_FOUND", "Diese Pinnwand gibt es nicht.");
  }
}

/** Without a session a note is pinned or changed only where the board allows it. */
function requireSessionOrAnonymous(ctx: RouteContext, boardId: string): void {
  if (ctx.session === null && !anonymousAllowed(ctx.state, boardId)) {
    throw new ApiFailure(401, "UNAUTHORIZED", "Auf dieser Pinnwand sind Notizen nur nach der Anmeldung möglich.");
  }
}

const moderator = (ctx: RouteContext) => holds(ctx.state, ctx.session, "noteBoard.manage");

export const noteRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/note-boards\/([^/]+)\/items$/,
    token: "optional",
    schema: listEnvelope(NoteBoardItem),
    handle: ({ state, params }) => {
      const items = openNotes(state, params[0]!);
      return { data: items, meta: { count: items.length } };
    },
  },
  {
    method: "POST",
    pattern: /^\/note-boards\/([^/]+)\/items$/,
    token: "optional",
    schema: itemAnswer,
    handle: (ctx) => {
      const input = parseBody(CreateNoteBoardItemInput, ctx.body);
      const boardId = ctx.params[0]!;
      requireSessionOrAnonymous(ctx, boardId);
      requireShownBoard(ctx.state, boardId);
      if (openNotes(ctx.state, boardId).length >= MAX_OPEN_NOTES) {
        throw new ApiFailure(
          409,
          "NOTE_BOARD_FULL",
          `Die Pinnwand ist voll (höchstens ${MAX_OPEN_NOTES} Notizen). Bitte erst alte Notizen archivieren oder löschen.`,
        );
      }
      const author = ctx.session
        ? ctx.state.data.members.find((m) => m.user.id === ctx.session!.userId)?.user
        : undefined;
      const at = new Date(ctx.state.now()).toISOString();
      const note: NoteBoardItem = {
        id: `note-${randomUUID()}`,
        familyId: ctx.state.data.family.id,
        boardId,
        text: input.text,
        color: input.color ?? NOTE_COLORS[Math.floor(Math.random() * NOTE_COLORS.length)]!,
        status: "OPEN",
        createdByUserId: author?.id ?? null,
        createdByDisplayName: author?.displayName ?? null,
        createdAt: at,
        updatedAt: at,
        archivedAt: null,
      };
      ctx.state.data.notes.push(note);
      announce(ctx.state, "note.created", ctx.session, { noteId: note.id, boardId: note.boardId });
      return { data: note };
    },
  },
  {
    method: "PATCH",
    pattern: /^\/note-board-items\/([^/]+)$/,
    token: "optional",
    schema: itemAnswer,
    handle: (ctx) => {
      const patch = parseBody(UpdateNoteBoardItemInput, ctx.body);
      const note = noteOf(ctx.state, ctx.params[0]!);
      requireSessionOrAnonymous(ctx, note.boardId);
      const own = note.createdByUserId === null || note.createdByUserId === ctx.session?.userId;
      allowOnly(own || moderator(ctx), "Du darfst nur deine eigenen Notizen ändern.");
      if (patch.text !== undefined) note.text = patch.text;
      if (patch.color !== undefined) note.color = patch.color;
      note.updatedAt = new Date(ctx.state.now()).toISOString();
      announce(ctx.state, "note.updated", ctx.session, { noteId: note.id, boardId: note.boardId });
      return { data: note };
    },
  },
  {
    method: "POST",
    pattern: /^\/note-board-items\/([^/]+)\/archive$/,
    token: "required",
    schema: itemAnswer,
    handle: (ctx) => {
      sessionOf(ctx.session);
      allowOnly(moderator(ctx), "Dafür fehlt das Recht, die Pinnwand zu verwalten.");
      const note = noteOf(ctx.state, ctx.params[0]!);
      const at = new Date(ctx.state.now()).toISOString();
      note.status = "ARCHIVED";
      note.archivedAt = at;
      note.updatedAt = at;
      announce(ctx.state, "note.archived", ctx.session, { noteId: note.id, boardId: note.boardId });
      return { data: note };
    },
  },
  {
    method: "DELETE",
    pattern: /^\/note-board-items\/([^/]+)$/,
    token: "required",
    schema: itemAnswer,
    handle: (ctx) => {
      sessionOf(ctx.session);
      allowOnly(moderator(ctx), "Dafür fehlt das Recht, die Pinnwand zu verwalten.");
      const note = noteOf(ctx.state, ctx.params[0]!);
      ctx.state.data.notes = ctx.state.data.notes.filter((n) => n !== note);
      announce(ctx.state, "note.deleted", ctx.session, { noteId: note.id, boardId: note.boardId });
      return { data: note };
    },
  },
];
