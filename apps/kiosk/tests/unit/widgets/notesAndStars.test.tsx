import type { NoteBoardItem } from "@pellora/contracts";
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { NotesBoardWidget } from "../../../src/features/widgets/notes.board/NotesBoardWidget";
import {
  mayAdd,
  mayEdit,
  noteTilt,
  randomNoteColor,
  targetBoardId,
  toneOf,
} from "../../../src/features/widgets/notes.board/notesRules";
import {
  starCardBackground,
  starInitials,
  totalBarPercent,
} from "../../../src/features/widgets/stars.summary/starsRules";
import { StarsSummaryWidget } from "../../../src/features/widgets/stars.summary/StarsSummaryWidget";
import { type WidgetActions, WidgetActionsProvider } from "../widgetActions";
import { widgetOf } from "./widgetFixtures";

afterEach(cleanup);

const note = (id: string, createdByUserId: string | null, text = `Zettel ${id}`): NoteBoardItem => ({
  id,
  familyId: "f1",
  boardId: "default",
  text,
  color: "MINT",
  status: "OPEN",
  createdByUserId,
  createdByDisplayName: createdByUserId ? `Name ${createdByUserId}` : null,
  createdAt: "2026-12-14T08:00:00Z",
  updatedAt: "2026-12-14T08:00:00Z",
  archivedAt: null,
});

describe("note board rules", () => {
  const family = { sessionToken: null, canManageNoteBoard: false, actorUserId: null };
  const mia = { sessionToken: "t", canManageNoteBoard: false, actorUserId: "u-mia" };
  const moderator = { sessionToken: "t", canManageNoteBoard: true, actorUserId: null };
  const rightsWithoutSession = { sessionToken: null, canManageNoteBoard: true, actorUserId: null };

  it.each([
    ["family board, no anonymous notes", family, false, false],
    ["family board, anonymous notes allowed", family, true, true],
    ["a person's own board", mia, false, true],
    ["a moderator", moderator, false, true],
    ["the right without a session", rightsWithoutSession, false, false],
  ])("%s: may add %s", (_name, rights, anonymous, allowed) => expect(mayAdd(rights, anonymous)).toBe(allowed));

  it.each([
    ["anyone, a note without author", family, null, true],
    ["the family board, a person's note", family, "u-mia", false],
    ["Mia, her own note", mia, "u-mia", true],
    ["Mia, someone else's note", mia, "u-tom", false],
    ["a moderator, anyone's note", moderator, "u-tom", true],
  ])("%s: may edit %s", (_name, rights, author, allowed) =>
    expect(mayEdit(rights, { createdByUserId: author })).toBe(allowed),
  );

  it("tilts seven notes in the cycle of six", () => {
    expect([0, 1, 2, 3, 4, 5, 6].map(noteTilt)).toEqual([-1.5, 1, -0.75, 1.25, -1, 0.5, -1.5]);
  });

  it("draws colours from all six, uses yellow for an unknown accent, and picks the board to save to", () => {
    expect([0, 0.17, 0.34, 0.5, 0.67, 0.99].map((r) => randomNoteColor(() => r))).toEqual([
      "YELLOW",
      "MINT",
      "ROSE",
      "SKY",
      "LAVENDER",
      "APRICOT",
    ]);
    expect(toneOf("PINK")).toBe(toneOf("YELLOW"));
    expect(targetBoardId("kids", "default")).toBe("kids");
    expect(targetBoardId(undefined, "default")).toBe("default");
    expect(targetBoardId("", undefined)).toBe("");
  });
});

function actionsOf(fields: Partial<WidgetActions> = {}) {
  return {
    sessionToken: null,
    canManageNoteBoard: false,
    actorUserId: null,
    noteCreatePending: false,
    noteUpdatePending: false,
    onCreateNote: vi.fn(async () => true),
    onUpdateNote: vi.fn(async () => true),
    onArchiveNote: vi.fn(async () => true),
    onDeleteNote: vi.fn(async () => true),
    ...fields,
  } as unknown as WidgetActions & Record<string, ReturnType<typeof vi.fn>>;
}

function showNotes(
  actions: WidgetActions | null,
  items: NoteBoardItem[] | null,
  settings: Record<string, unknown> = {},
) {
  const data = items === null ? null : { boardId: "default", items, generatedAt: "2026-12-14T08:00:00Z" };
  const widget = <NotesBoardWidget widget={widgetOf("notes.board", data, settings)} />;
  return render(actions ? <WidgetActionsProvider value={actions}>{widget}</WidgetActionsProvider> : widget);
}

describe("NotesBoardWidget", () => {
  it("shows the notes as text in order, with their authors, tilted", () => {
    showNotes(null, [note("n1", "u-mia", "<img src=x onerror=alert(1)>\nZweite Zeile"), note("n2", null)]);
    const first = screen.getByTestId("note-n1");
    expect(first.textContent).toContain("<img src=x onerror=alert(1)>");
    expect(first.querySelector("img")).toBeNull();
    expect(screen.getByTestId("note-author-n1").textContent).toBe("Name u-mia");
    expect(screen.queryByTestId("note-author-n2")).toBeNull();
    expect([first, screen.getByTestId("note-n2")].map((n) => n.style.transform)).toEqual([
      "rotate(-1.5deg)",
      "rotate(1deg)",
    ]);
    // Outside a board nobody may add.
    expect(screen.queryByRole("button", { name: "Notiz hinzufügen" })).toBeNull();
  });

  it("says when there are no notes, also without render data", () => {
    showNotes(null, null);
    expect(screen.getByText("Noch keine Zettel.")).toBeTruthy();
  });

  it("adds a trimmed note in a random colour to the settings' board; blanks cannot be saved", async () => {
    const actions = actionsOf();
    showNotes(actions, [], { allowAnonymous: true, boardId: "kids", placeholder: "Was gibt's?" });
    fireEvent.click(screen.getByRole("button", { name: "Notiz hinzufügen" }));
    const dialog = within(await screen.findByRole("dialog"));
    expect(dialog.getByRole("heading").textContent).toBe("Notiz hinzufügen");
    const text = dialog.getByRole("textbox", { name: "Notiz" }) as HTMLTextAreaElement;
    expect([text.placeholder, text.maxLength]).toEqual(["Was gibt's?", 180]);
    fireEvent.change(text, { target: { value: "   " } });
    const save = dialog.getByRole("button", { name: "Speichern" }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.submit(text.closest("form")!);
    expect(actions.onCreateNote).not.toHaveBeenCalled();
    fireEvent.change(text, { target: { value: "  Brot holen  " } });
    fireEvent.click(save);
    expect(actions.onCreateNote).toHaveBeenCalledWith("kids", "Brot holen", expect.stringMatching(/^[A-Z]+$/));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("opens a note of one's own by a double tap and saves the change; others' notes stay shut", async () => {
    const actions = actionsOf({ sessionToken: "t", actorUserId: "u-mia" });
    showNotes(actions, [note("mine", "u-mia", "Alt"), note("tom", "u-tom")]);
    fireEvent.doubleClick(screen.getByTestId("note-tom"));
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.doubleClick(screen.getByTestId("note-mine"));
    const dialog = within(await screen.findByRole("dialog"));
    expect(dialog.getByRole("heading").textContent).toBe("Notiz bearbeiten");
    fireEvent.change(dialog.getByRole("textbox"), { target: { value: "Neu " } });
    fireEvent.click(dialog.getByRole("button", { name: "Speichern" }));
    expect(actions.onUpdateNote).toHaveBeenCalledWith("mine", "Neu");
    expect(screen.queryByRole("button", { name: "Archivieren" })).toBeNull();
  });

  it("keeps saving off while a note is on its way, and closes with Schliessen", async () => {
    showNotes(actionsOf({ sessionToken: "t", actorUserId: "u-mia", noteCreatePending: true }), []);
    fireEvent.click(screen.getByRole("button", { name: "Notiz hinzufügen" }));
    fireEvent.change(await screen.findByRole("textbox"), { target: { value: "Hallo" } });
    expect((screen.getByRole("button", { name: "Speichern" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Schliessen" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("gives a moderator archive and delete on every note, acting at once", async () => {
    const actions = actionsOf({ sessionToken: "t", canManageNoteBoard: true });
    showNotes(actions, [note("a", "u-tom"), note("b", null)]);
    expect(screen.getAllByRole("button", { name: "Archivieren" })).toHaveLength(2);
    fireEvent.click(within(screen.getByTestId("note-a")).getByRole("button", { name: "Archivieren" }));
    fireEvent.click(within(screen.getByTestId("note-b")).getByRole("button", { name: "Löschen" }));
    expect(actions.onArchiveNote).toHaveBeenCalledWith("a");
    expect(actions.onDeleteNote).toHaveBeenCalledWith("b");
    fireEvent.doubleClick(screen.getByTestId("note-a"));
    expect(await screen.findByRole("dialog")).toBeTruthy();
  });
});

describe("stars rules", () => {
  it.each([
    ["#2563EB", "linear-gradient(135deg, #2563EB26 0%, #ffffff 58%, #fef3c7 100%)"],
    ["#abc", "linear-gradient(135deg, #f59e0b26 0%, #ffffff 58%, #fef3c7 100%)"],
    ["red", "linear-gradient(135deg, #f59e0b26 0%, #ffffff 58%, #fef3c7 100%)"],
    [null, "linear-gradient(135deg, #f59e0b26 0%, #ffffff 58%, #fef3c7 100%)"],
  ])("colour %s gives %s", (color, background) => expect(starCardBackground(color)).toBe(background));

  it.each([
    [0, 8],
    [1, 8],
    [2, 10],
    [19, 95],
    [20, 100],
    [99, 100],
  ])("%i stars fill %i %% of the bar", (stars, percent) => expect(totalBarPercent(stars)).toBe(percent));

  it.each([
    ["  mia ", "MI"],
    ["ö", "Ö"],
    ["ßigrid", "SSI"],
  ])("%s has the initials %s", (name, initials) => expect(starInitials(name)).toBe(initials));
});

describe("StarsSummaryWidget", () => {
  const person = (id: string, weekStars: number, entries: { title: string; stars: number }[] = []) => ({
    id,
    displayName: `Person ${id}`,
    role: "CHILD",
    avatar: null,
    color: "#DB2777",
    totalStars: 3 + weekStars,
    weekStars,
    weekEntries: entries.map((e, i) => ({
      id: `${id}-${i}`,
      sourceType: "TASK",
      sourceId: `t${i}`,
      sourceTitle: e.title,
      stars: e.stars,
      occurredAt: "2026-12-15T07:10:00Z",
    })),
  });
  const data = (people: unknown[]) => ({
    weekStart: "2026-12-14",
    weekEnd: "2026-12-20",
    generatedAt: "2026-12-15T08:00:00Z",
    people,
  });

  it("says when the stars cannot be loaded or nobody is active", () => {
    const { rerender } = render(<StarsSummaryWidget widget={widgetOf("stars.summary", null)} />);
    expect(screen.getByText("Sterne können gerade nicht geladen werden.")).toBeTruthy();
    rerender(<StarsSummaryWidget widget={widgetOf("stars.summary", data([]))} />);
    expect(screen.getByText("Keine aktiven Personen vorhanden.")).toBeTruthy();
  });

  it("crowns the first person only with stars this week", () => {
    const { rerender } = render(
      <StarsSummaryWidget widget={widgetOf("stars.summary", data([person("a", 0), person("b", 0)]))} />,
    );
    expect(screen.queryByText("Top")).toBeNull();
    rerender(<StarsSummaryWidget widget={widgetOf("stars.summary", data([person("a", 2), person("b", 1)]))} />);
    expect(within(screen.getByTestId("stars-person-a")).getByText("Top")).toBeTruthy();
    expect(within(screen.getByTestId("stars-person-b")).queryByText("Top")).toBeNull();
  });

  it("opens everyone's details with one button", () => {
    render(
      <StarsSummaryWidget
        widget={widgetOf(
          "stars.summary",
          data([person("a", 2, [{ title: "Tisch decken", stars: 2 }]), person("b", 0)]),
        )}
      />,
    );
    const button = screen.getByTestId("stars-expand-all");
    expect(button.getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(button);
    expect(button.getAttribute("aria-expanded")).toBe("true");
    const histories = screen.getAllByTestId("stars-history");
    expect(histories.map((h) => h.getAttribute("aria-hidden"))).toEqual(["false", "false"]);
    expect(histories[0]!.textContent).toContain("Mo., 14.12. - So., 20.12.");
    expect(histories[0]!.textContent).toContain("Tisch decken");
    expect(histories[1]!.textContent).toContain("Noch keine Sterne in dieser Woche.");
  });
});
