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

export function notesBoardRenderData(state: ApiState, settings: Record<string, unknown>): NotesBoardRenderData {
  const boardId = typeof settings.boardId === "string" && settings.boardId !== "" ? settings.boardId : "default";
  return { boardId, items: openNotes(state, boardId), generatedAt: new Date(state.now()).toISOString() };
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
      const author = ctx.session
        ? ctx.state.data.members.find((m) => m.user.id === ctx.session!.userId)?.user
        : undefined;
      const at = new Date(ctx.state.now()).toISOString();
      const note: NoteBoardItem = {
        id: `note-${randomUUID()}`,
        familyId: ctx.state.data.family.id,
        boardId: ctx.params[0]!,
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
