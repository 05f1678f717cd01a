// The board's grid while it is only looked at: each widget placed where the grid would place
// it, without the drag-and-drop library, which only edit mode loads.
import type { ReactNode } from "react";

import { GRID_ROW_GAP, GRID_ROW_HEIGHT, type GridItem } from "./gridLayout";

/** Pixels from the top of the grid to a row, and the height of `rows` rows with their gaps. */
export const rowTop = (row: number) => row * (GRID_ROW_HEIGHT + GRID_ROW_GAP);
export const rowsHeight = (rows: number) => rows * GRID_ROW_HEIGHT + Math.max(0, rows - 1) * GRID_ROW_GAP;

export interface BoardGridProps {
  items: readonly GridItem[];
  children: (itemId: string) => ReactNode;
}

export function StaticBoardGrid({ items, children }: BoardGridProps) {
  const bottom = Math.max(0, ...items.map((item) => item.y + item.h));
  return (
    <div className="relative" style={{ height: rowsHeight(bottom) }}>
      {items.map((item) => (
        <div key={item.i} className="absolute inset-x-0" style={{ top: rowTop(item.y), height: rowsHeight(item.h) }}>
          {children(item.i)}
        </div>
      ))}
    </div>
  );
}
