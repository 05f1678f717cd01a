// Note boards.
import { NoteBoardItem } from "@pellora/contracts";

import { type CoreHttp, list, type OptionalToken, single } from "./http";
import { seg } from "./query";

export const notesApi = (http: CoreHttp) => {
  const item = single(NoteBoardItem);
  return {
    listNoteBoardItems: async (boardId: string) => http.get(`/note-boards/${seg(boardId)}/items`, list(NoteBoardItem)),

    createNoteBoardItem: async (boardId: string, input: { text: string; color?: string }, token?: OptionalToken) =>
      http.post(`/note-boards/${seg(boardId)}/items`, item, { body: input, optionalToken: token }),

    updateNoteBoardItem: async (id: string, patch: { text?: string; color?: string }, token?: OptionalToken) =>
      http.patch(`/note-board-items/${seg(id)}`, item, { body: patch, optionalToken: token }),

    archiveNoteBoardItem: async (id: string, token: string) =>
      http.post(`/note-board-items/${seg(id)}/archive`, item, { token }),

    deleteNoteBoardItem: async (id: string, token: string) =>
      http.delete(`/note-board-items/${seg(id)}`, item, { token }),
  };
};
