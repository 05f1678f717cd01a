import type { Widget } from "@pellora/contracts";
import { describe, expect, it } from "vitest";

import { autoHeightRows, computeGridLayout, positionFromGridItem } from "../../../src/features/board/gridLayout";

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
    ["keeps an empty gap above the first widget", [widget("a", 3, 2)], [["a", 3, 2]]],
    [
      "sorts by row whatever the list order",
      [widget("b", 5, 1), widget("a", 0, 2)],
      [
        ["a", 0, 2],
        ["b", 5, 1],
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

describe("positionFromGridItem", () => {
  it("stores full width at the dropped row, never above the top or below the minimum height", () => {
    const w = widget("a", 2, 4, { minH: 3, x: 5, w: 4 });
    expect(positionFromGridItem(w, { y: 7, h: 5 })).toEqual({ x: 0, y: 7, w: 12, h: 5, minW: 1, minH: 3 });
    expect(positionFromGridItem(w, { y: -2, h: 1 })).toEqual({ x: 0, y: 0, w: 12, h: 3, minW: 1, minH: 3 });
  });
});
