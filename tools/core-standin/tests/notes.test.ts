// The note board as a core keeps it: notes without a session only where the board's widget allows
// them, and a bounded number of open notes per board.
import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";

import type { Widget } from "@pellora/contracts";

import { MAX_OPEN_NOTES } from "../src/routes/notes";
import { demoFamily } from "../src/seed";
import type { RunningStandin } from "../src/server";
import { call, signIn, startTestStandin } from "./helpers";

let core: RunningStandin;
before(async () => {
  core = await startTestStandin();
});
after(() => core.close());
beforeEach(() => {
  core.state.data = demoFamily();
});

/** Anna sets the family notes widget's `allowAnonymous` and publishes the board. */
async function publishAnonymous(allowAnonymous: boolean): Promise<void> {
  const anna = await signIn(core, "user-anna", "1234");
  const scope = { type: "FAMILY" };
  const draft = await call(core, "POST", "/dashboard-layouts/edit", { token: anna, body: scope });
  const widget = (draft.body.data as { widgets: Widget[] }).widgets.find((w) => w.widgetType === "notes.board")!;
  const settings = { ...widget.settings, allowAnonymous };
  assert.equal((await call(core, "PATCH", `/widgets/${widget.id}`, { token: anna, body: { settings } })).status, 200);
  assert.equal((await call(core, "POST", "/dashboard-layouts/publish", { token: anna, body: scope })).status, 200);
}

describe("notes without a session", () => {
  it("are taken while the board allows them, and refused once a parent turned that off", async () => {
    const pin = () => call(core, "POST", "/note-boards/default/items", { body: { text: "Ohne Anmeldung" } });
    const change = (text: string) => call(core, "PATCH", "/note-board-items/note-4", { body: { text } });
    assert.equal((await pin()).status, 200);
    assert.equal((await change("Geändert")).status, 200);

    await publishAnonymous(false);
    const before = core.state.data.notes.length;
    for (const [what, answer] of [
      ["a new note", await pin()],
      ["a change to a note without author", await change("Nicht mehr")],
    ] as const) {
      assert.equal(answer.status, 401, what);
      assert.match(answer.body.error!.message, /Anmeldung/, what);
    }
    assert.equal(core.state.data.notes.length, before);
    assert.equal(core.state.data.notes.find((n) => n.id === "note-4")!.text, "Geändert");

    // A signed-in child still pins and changes notes.
    const mia = await signIn(core, "user-mia");
    const own = await call(core, "POST", "/note-boards/default/items", { token: mia, body: { text: "Mia" } });
    assert.equal(own.status, 200);
    const edit = await call(core, "PATCH", "/note-board-items/note-4", { token: mia, body: { text: "Mia" } });
    assert.equal(edit.status, 200);
  });

  it("are refused on a board no widget shows", async () => {
    const answer = await call(core, "POST", "/note-boards/elsewhere/items", { body: { text: "Hallo" } });
    assert.equal(answer.status, 401);
  });
});

describe("boards that take notes", () => {
  it("are only those a published notes widget shows", async () => {
    // Mia signs in without a PIN: a session, but no right to the board.
    const mia = await signIn(core, "user-mia");
    const pin = (board: string) =>
      call(core, "POST", `/note-boards/${encodeURIComponent(board)}/items`, { token: mia, body: { text: "Hallo" } });
    const check = async (cases: [string, number][]) => {
      for (const [board, status] of cases) {
        const answer = await pin(board);
        assert.equal(answer.status, status, board);
        if (status === 404) {
          assert.equal(answer.body.error!.code, "NOT_FOUND", board);
          assert.equal(answer.body.error!.message, "Diese Pinnwand gibt es nicht.", board);
        }
      }
    };
    const before = core.state.data.notes.length;
    await check([
      ["default", 200],
      ["erfunden", 404],
      ["Default", 404],
      ["default ", 404],
    ]);
    assert.equal(core.state.data.notes.length, before + 1);

    // A widget that shows another board counts once it is published, not while in a draft.
    const anna = await signIn(core, "user-anna", "1234");
    const scope = { type: "FAMILY" };
    const draft = await call(core, "POST", "/dashboard-layouts/edit", { token: anna, body: scope });
    const widget = (draft.body.data as { widgets: Widget[] }).widgets.find((w) => w.widgetType === "notes.board")!;
    const settings = { ...widget.settings, boardId: "kueche" };
    assert.equal((await call(core, "PATCH", `/widgets/${widget.id}`, { token: anna, body: { settings } })).status, 200);
    await check([
      ["kueche", 404],
      ["default", 200],
    ]);
    assert.equal((await call(core, "POST", "/dashboard-layouts/publish", { token: anna, body: scope })).status, 200);
    await check([
      ["kueche", 200],
      ["default", 404],
    ]);
  });
});

describe("a full board", () => {
  it("keeps at most its bound of open notes; archiving one makes room", async () => {
    const pin = (text: string) => call(core, "POST", "/note-boards/default/items", { body: { text } });
    const open = () => core.state.data.notes.filter((n) => n.boardId === "default" && n.status === "OPEN");
    for (let i = open().length; i < MAX_OPEN_NOTES; i++) assert.equal((await pin(`Notiz ${i}`)).status, 200);
    const refused = await pin("Eine zu viel");
    assert.equal(refused.status, 409);
    assert.match(refused.body.error!.message, /Pinnwand ist voll/);
    assert.equal(open().length, MAX_OPEN_NOTES);

    const anna = await signIn(core, "user-anna", "1234");
    const archived = await call(core, "POST", `/note-board-items/${open()[0]!.id}/archive`, { token: anna });
    assert.equal(archived.status, 200);
    assert.equal((await pin("Jetzt passt sie")).status, 200);
  });
});
