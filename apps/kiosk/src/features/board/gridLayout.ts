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
 * Grid items for `widgets`, stacked in one column in row order (ties: the older widget first),
 * each directly below the one above: stored rows only give the order, so an empty run of rows that
 * a stored layout holds (above the first widget or between two) is never drawn. Auto-height
 * widgets take their measured rows, never fewer than their `minH`.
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
    const y = cursor;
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

/** A widget's place as the grid shows it: its top row and height. */
export interface ShownItem {
  i: string;
  y: number;
  h: number;
}

/**
 * The positions to store after the person dropped or resized the widget `droppedId`, so that the
 * core keeps the order the person sees. `shown` is the grid as it stands after the drop: while
 * dragging, the grid pushes the widgets in the way below the dragged one, so only this layout
 * says which order the person saw when letting go. The dropped widget is stored right below the
 * widget shown above it (row 0 when it is the first): no empty rows are stored above it, whatever
 * gap the grid showed. A widget after it whose stored row would sort it before moves down just
 * below; the core moves the widgets the dropped one now overlaps. Returns only the positions that
 * change, and always the dropped widget's.
 */
export function positionsAfterDrop(
  widgets: readonly Widget[],
  shown: readonly ShownItem[],
  droppedId: string,
): Map<string, WidgetPosition> {
  const byId = new Map(widgets.map((w) => [w.id, w]));
  const changes = new Map<string, WidgetPosition>();
  const items = shown.filter((item) => byId.has(item.i));
  if (!items.some((item) => item.i === droppedId)) return changes;
  // Top to bottom as shown; on one row the dropped widget first (the grid pushes the others away).
  const order = [...items].sort((a, b) => a.y - b.y || Number(b.i === droppedId) - Number(a.i === droppedId));

  let previous: { widget: Widget; y: number; h: number } | null = null;
  for (const item of order) {
    const widget = byId.get(item.i)!;
    const dropped = item.i === droppedId;
    const h = dropped ? Math.max(widget.position.minH, Math.round(item.h)) : widget.position.h;
    let y = Number.isFinite(widget.position.y) ? widget.position.y : 0;
    if (dropped) y = previous ? previous.y + previous.h : 0;
    if (previous && !(y > previous.y || (y === previous.y && previous.widget.createdAt < widget.createdAt))) {
      y = previous.y + previous.h;
    }
    const stored = widget.position;
    if (dropped || y !== stored.y) changes.set(item.i, { ...stored, x: 0, y, w: GRID_COLUMNS, h });
    previous = { widget, y, h };
  }
  return changes;
}
