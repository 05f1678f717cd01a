// Where each widget sits on the board: one full-width column, in row order.
import type { Widget, WidgetPosition } from "@pellora/contracts";

export const GRID_COLUMNS = 12;
export const GRID_ROW_HEIGHT = 42;
export const GRID_ROW_GAP = 16;

/** What the grid gets per widget. */
export interface GridItem {
  i: string;
  x: number;
  y: number;
  w: number;
  h: number;
  minW: number;
  maxW: number;
  minH: number;
  isResizable: boolean;
}

/** Rows of a widget whose height follows its content of `pixels` height (at least one). */
export function autoHeightRows(pixels: number): number {
  return Math.max(1, Math.ceil((pixels + GRID_ROW_GAP) / (GRID_ROW_HEIGHT + GRID_ROW_GAP)));
}

function byRowThenAge(a: Widget, b: Widget): number {
  const ay = Number.isFinite(a.position.y) ? a.position.y : 0;
  const by = Number.isFinite(b.position.y) ? b.position.y : 0;
  if (ay !== by) return ay - by;
  return a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0;
}

/**
 * Grid items for `widgets`, stacked in one column in row order (ties: the older widget first).
 * A widget that would overlap the one above moves down below it; a gap above a widget stays.
 * Auto-height widgets take their measured rows, never fewer than their `minH`.
 */
export function computeGridLayout(
  widgets: readonly Widget[],
  measuredRows: ReadonlyMap<string, number> | Readonly<Record<string, number>>,
  isAutoHeight: (widget: Widget) => boolean,
): GridItem[] {
  const measured = (id: string) =>
    measuredRows instanceof Map ? measuredRows.get(id) : (measuredRows as Record<string, number>)[id];
  let cursor = 0;
  return [...widgets].sort(byRowThenAge).map((widget) => {
    const auto = isAutoHeight(widget);
    const rows = auto ? (measured(widget.id) ?? widget.position.h) : widget.position.h;
    const h = Math.max(widget.position.minH, rows);
    const y = Number.isFinite(widget.position.y) ? Math.max(cursor, widget.position.y) : cursor;
    cursor = y + h;
    return {
      i: widget.id,
      x: 0,
      y,
      w: GRID_COLUMNS,
      h,
      minW: GRID_COLUMNS,
      maxW: GRID_COLUMNS,
      minH: widget.position.minH,
      isResizable: !auto,
    };
  });
}

/** The position to store for `widget` after the grid dropped or resized it to `item`. */
export function positionFromGridItem(widget: Widget, item: { y: number; h: number }): WidgetPosition {
  return {
    ...widget.position,
    x: 0,
    y: Math.max(0, Math.round(item.y)),
    w: GRID_COLUMNS,
    h: Math.max(widget.position.minH, Math.round(item.h)),
  };
}
