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

/** What the grid reports after a drop or resize: the item's new top row and height, as shown. */
export interface DroppedItem {
  i: string;
  y: number;
  h: number;
}

/**
 * The positions to store after the person dropped or resized one widget, so that the core keeps
 * the order the person sees. The shown rows count the measured extra rows of auto-height widgets
 * above, the stored ones do not; so the dropped widget's row is converted back to stored rows
 * relative to the widget now shown above it (the shown gap between them kept), and a widget
 * after it whose stored row would sort it before moves down just below. `layout` is the grid as
 * shown before the drop. Returns only the positions that change.
 */
export function positionsAfterDrop(
  widgets: readonly Widget[],
  layout: readonly GridItem[],
  dropped: DroppedItem,
): Map<string, WidgetPosition> {
  const byId = new Map(widgets.map((w) => [w.id, w]));
  const moved = byId.get(dropped.i);
  const changes = new Map<string, WidgetPosition>();
  if (!moved) return changes;
  const top = Math.max(0, Math.round(dropped.y));
  const others = layout.filter((item) => item.i !== dropped.i && byId.has(item.i));
  // The dropped widget goes before the first widget shown at or below its new top row.
  let at = others.findIndex((item) => item.y >= top);
  if (at < 0) at = others.length;
  const order = [...others.slice(0, at).map((item) => item.i), dropped.i, ...others.slice(at).map((item) => item.i)];
  const shownAt = new Map(others.map((item) => [item.i, item]));

  let previous: { widget: Widget; y: number; h: number } | null = null;
  for (const id of order) {
    const widget = byId.get(id)!;
    const h = id === dropped.i ? Math.max(widget.position.minH, Math.round(dropped.h)) : widget.position.h;
    let y = Number.isFinite(widget.position.y) ? widget.position.y : 0;
    if (id === dropped.i) {
      const above = previous ? shownAt.get(previous.widget.id) : undefined;
      y = previous && above ? previous.y + previous.h + Math.max(0, top - (above.y + above.h)) : top;
    }
    if (previous && !(y > previous.y || (y === previous.y && previous.widget.createdAt < widget.createdAt))) {
      y = previous.y + previous.h;
    }
    const stored = widget.position;
    if (id === dropped.i || y !== stored.y) {
      changes.set(id, { ...stored, x: 0, y, w: GRID_COLUMNS, h });
    }
    previous = { widget, y, h };
  }
  return changes;
}
