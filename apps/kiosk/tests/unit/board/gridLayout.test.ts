import type { Widget } from "@pellora/contracts";
import { describe, expect, it } from "vitest";

import { autoHeightRows, computeGridLayout, positionsAfterDrop } from "../../../src/features/board/gridLayout";

function widget(
  id: string,
  y: number,
  h: number,
  extra: { minH?: number; createdAt?: string; x?: number; w?: number } = {},
): Widget {
  return {
    id,
    layoutId: "l1",
    title: id,
    position: { x: extra.x ?? 0, y, w: extra.w ?? 12, h, minW: 1, minH: extra.minH ?? 1 },
    enabled: true,
    status: "READY",
    createdAt: extra.createdAt ?? "2025-01-01T00:00:00Z",
    updatedAt: "2025-01-01T00:00:00Z",
    widgetType: "weather.today-hourly",
    settings: {},
    renderData: null,
  } as Widget;
}

const never = () => false;
const rows = (items: { i: string; y: number; h: number }[]) => items.map(({ i, y, h }) => [i, y, h]);

describe("computeGridLayout", () => {
  it.each([
    [
      "keeps widgets where they are stored",
      [widget("a", 0, 4), widget("b", 4, 2)],
      [
        ["a", 0, 4],
        ["b", 4, 2],
      ],
    ],
    [
      "pushes an overlapping widget below the one above",
      [widget("a", 0, 4), widget("b", 2, 3)],
      [
        ["a", 0, 4],
        ["b", 4, 3],
      ],
    ],
    ["draws no empty rows above the first widget", [widget("a", 3, 2)], [["a", 0, 2]]],
    [
      "sorts by row whatever the list order, and draws no empty rows between",
      [widget("b", 5, 1), widget("a", 0, 2)],
      [
        ["a", 0, 2],
        ["b", 2, 1],
      ],
    ],
    [
      "a stored layout with a run of empty rows at the top (a drag to the top, then a save) starts at row 0",
      [widget("new", 30, 4), widget("a", 34, 2), widget("radar", 36, 8)],
      [
        ["new", 0, 4],
        ["a", 4, 2],
        ["radar", 6, 8],
      ],
    ],
    [
      "places the older of two widgets on one row first",
      [
        widget("young", 0, 2, { createdAt: "2025-02-01T00:00:00Z" }),
        widget("old", 0, 3, { createdAt: "2025-01-01T00:00:00Z" }),
      ],
      [
        ["old", 0, 3],
        ["young", 3, 2],
      ],
    ],
    ["never draws a widget lower than its minimum", [widget("a", 0, 1, { minH: 3 })], [["a", 0, 3]]],
    [
      "stacks widgets stored side by side or outside the columns",
      [widget("a", 0, 2, { x: 6, w: 6 }), widget("b", 0, 2, { x: 40, w: 99 })],
      [
        ["a", 0, 2],
        ["b", 2, 2],
      ],
    ],
    [
      "takes a widget without a usable row at the cursor",
      [widget("a", 0, 2), widget("b", Number.NaN, 2)],
      [
        ["a", 0, 2],
        ["b", 2, 2],
      ],
    ],
  ])("%s", (_name, widgets, expected) => {
    const layout = computeGridLayout(widgets, {}, never);
    expect(rows(layout)).toEqual(expected);
    for (const item of layout) expect(item).toMatchObject({ x: 0, w: 12, minW: 12, maxW: 12, isResizable: true });
  });

  it("gives auto-height widgets their measured rows, at least their minimum, and no resizing", () => {
    const widgets = [widget("auto", 0, 2, { minH: 3 }), widget("fixed", 0, 2, { createdAt: "2025-03-01T00:00:00Z" })];
    const auto = (w: Widget) => w.id === "auto";
    expect(rows(computeGridLayout(widgets, {}, auto))).toEqual([
      ["auto", 0, 3],
      ["fixed", 3, 2],
    ]);
    expect(rows(computeGridLayout(widgets, { auto: 7 }, auto))).toEqual([
      ["auto", 0, 7],
      ["fixed", 7, 2],
    ]);
    expect(rows(computeGridLayout(widgets, { auto: 1 }, auto))).toEqual([
      ["auto", 0, 3],
      ["fixed", 3, 2],
    ]);
    expect(computeGridLayout(widgets, {}, auto)[0]!.isResizable).toBe(false);
  });
});

describe("autoHeightRows", () => {
  it.each([
    [0, 1],
    [42, 1],
    [43, 2],
    [100, 2],
    [101, 3],
    [-50, 1],
  ])("%d px is %d rows", (px, expected) => {
    expect(autoHeightRows(px)).toBe(expected);
  });

  it.each([
    [0, 1],
    [100, 3],
    [120, 4],
  ])("content of %d px with its frame takes %d rows", (content, expected) => {
    expect(autoHeightRows(content + 40)).toBe(expected);
  });
});

type Shown = { i: string; y: number; h: number };

/**
 * The grid as it shows after `dropped` was let go where it is: the widgets in its way pushed
 * below it, and so on down, as the board's grid does while dragging.
 */
function gridAfterDrop(before: readonly Shown[], dropped: Shown): Shown[] {
  const placed: Shown[] = [dropped];
  for (const item of [...before].filter((b) => b.i !== dropped.i).sort((a, b) => a.y - b.y)) {
    let y = item.y;
    for (let hit = true; hit;) {
      const blocker = placed.find((p) => y < p.y + p.h && p.y < y + item.h);
      hit = blocker !== undefined;
      if (blocker) y = blocker.y + blocker.h;
    }
    placed.push({ ...item, y });
  }
  return placed;
}

describe("positionsAfterDrop", () => {
  it("stores full width from the top, never below the minimum height", () => {
    const w = widget("a", 2, 4, { minH: 3, x: 5, w: 4 });
    expect(positionsAfterDrop([w], [{ i: "a", y: 7, h: 5 }], "a").get("a")).toEqual({
      x: 0,
      y: 0,
      w: 12,
      h: 5,
      minW: 1,
      minH: 3,
    });
    expect(positionsAfterDrop([w], [{ i: "a", y: -2, h: 1 }], "a").get("a")).toMatchObject({ y: 0, h: 3 });
    expect(positionsAfterDrop([w], [{ i: "gone", y: 0, h: 1 }], "gone").size).toBe(0);
  });

  // A board whose first widget grows with its content: stored 2 rows, shown 6 (4 extra rows above
  // everything after it). Stored rows: a 0-2, b 2-5, c 5-8, d 8-10; shown: a 0-6, b 6-9, c 9-12, d 12-14.
  // Stored rows only keep the order: the grid moves a widget below the one above it when they overlap.
  const board = [widget("a", 0, 2), widget("b", 2, 3), widget("c", 5, 3), widget("d", 8, 2)];
  const auto = (w: Widget) => w.id === "a";
  const shown = computeGridLayout(board, { a: 6 }, auto);
  const order = (ws: readonly Widget[]) => computeGridLayout(ws, { a: 6 }, auto).map((item) => item.i);
  const apply = (changes: ReadonlyMap<string, Widget["position"]>) =>
    board.map((w) => ({ ...w, position: changes.get(w.id) ?? w.position }));

  it.each([
    // what happened, the dropped item as the grid reports it, the order kept, the stored changes
    ["c grown by one row at its bottom edge", { i: "c", y: 9, h: 4 }, "abcd", { c: [5, 4] }],
    ["b grown by one row", { i: "b", y: 6, h: 4 }, "abcd", { b: [2, 4] }],
    ["d dragged up above c", { i: "d", y: 9, h: 2 }, "abdc", { d: [5, 2], c: [7, 3] }],
    ["d dragged up to the top", { i: "d", y: 0, h: 2 }, "dabc", { d: [0, 2], a: [2, 2], b: [4, 3] }],
    ["c dragged up between a and b", { i: "c", y: 6, h: 3 }, "acbd", { c: [2, 3], b: [5, 3] }],
    ["b dragged down below c", { i: "b", y: 12, h: 3 }, "acbd", { b: [8, 3], d: [11, 2] }],
    ["d dragged to the end with a gap of two rows: no gap is stored", { i: "d", y: 14, h: 2 }, "abcd", { d: [8, 2] }],
    ["c dropped where it was", { i: "c", y: 9, h: 3 }, "abcd", { c: [5, 3] }],
  ] as const)("%s: the order stays as shown", (_what, dropped, kept, stored) => {
    const after = gridAfterDrop(shown, dropped);
    expect(
      [...after]
        .sort((x, y) => x.y - y.y)
        .map((item) => item.i)
        .join(""),
    ).toBe(kept);
    const changes = positionsAfterDrop(board, after, dropped.i);
    expect(order(apply(changes)).join("")).toBe(kept);
    expect(Object.fromEntries([...changes].map(([id, p]) => [id, [p.y, p.h]]))).toEqual(stored);
    // No empty rows are stored above the dropped widget: it starts where the one before it ends.
    const stack = apply(changes)
      .map((w) => ({ id: w.id, y: changes.get(w.id)?.y ?? w.position.y, h: w.position.h }))
      .sort((p, q) => p.y - q.y);
    const at = stack.findIndex((w) => w.id === dropped.i);
    expect(stack[at]!.y).toBe(at === 0 ? 0 : stack[at - 1]!.y + stack[at - 1]!.h);
  });

  it("keeps the order the grid shows when dragging pushed the widgets passed on the way below", () => {
    // d went up through c and b, which the grid pushed below it, and was let go a little lower:
    // the person sees a, a gap, d, b, c; the core keeps a, d, b, c.
    const after = [
      { i: "a", y: 0, h: 6 },
      { i: "d", y: 8, h: 2 },
      { i: "b", y: 10, h: 3 },
      { i: "c", y: 13, h: 3 },
    ];
    const changes = positionsAfterDrop(board, after, "d");
    expect(order(apply(changes)).join("")).toBe("adbc");
    // The shown gap of two rows above d is not stored: d comes right after a.
    expect(changes.get("d")).toMatchObject({ y: 2, h: 2 });
  });

  it("a widget dragged up lands higher than where it was", () => {
    const changes = positionsAfterDrop(board, gridAfterDrop(shown, { i: "c", y: 6, h: 3 }), "c");
    const after = computeGridLayout(apply(changes), { a: 6 }, auto);
    expect(after.find((item) => item.i === "c")!.y).toBeLessThan(shown.find((item) => item.i === "c")!.y);
  });
});
