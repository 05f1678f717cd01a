// Note boards.
import { NoteBoardItem } from "@pellora/contracts";

import { type CoreHttp, optionalText, requiredToken, unwrapEnvelope, unwrapListEnvelope } from "./http";
import { seg } from "./query";

export const notesApi = (http: CoreHttp) => ({
  async listNoteBoardItems(boardId: string) {
    return unwrapListEnvelope(NoteBoardItem, await http.request(`/note-boards/${seg(boardId)}/items`));
  },

  async createNoteBoardItem(boardId: string, input: { text: string; color?: string }, token?: string | null) {
    return unwrapEnvelope(
      NoteBoardItem,
      await http.request(`/note-boards/${seg(boardId)}/items`, {
        method: "POST",
        body: input,
        headers: optionalText(token),
      }),
    );
  },

  async updateNoteBoardItem(id: string, patch: { text?: string; color?: string }, token?: string | null) {
    return unwrapEnvelope(
      NoteBoardItem,
      await http.request(`/note-board-items/${seg(id)}`, {
        method: "PATCH",
        body: patch,
        headers: optionalText(token),
      }),
    );
  },

  async archiveNoteBoardItem(id: string, token: string) {
    return unwrapEnvelope(
      NoteBoardItem,
      await http.request(`/note-board-items/${seg(id)}/archive`, { method: "POST", headers: requiredToken(token) }),
    );
  },

  async deleteNoteBoardItem(id: string, token: string) {
    return unwrapEnvelope(
      NoteBoardItem,
      await http.request(`/note-board-items/${seg(id)}`, { method: "DELETE", headers: requiredToken(token) }),
    );
  },
});
