// The board's grid in edit mode: widgets are dragged by their handle and resized in height.
import "react-grid-layout/css/styles.css";

import ReactGridLayout, { type LayoutItem, noCompactor } from "react-grid-layout";

import type { BoardGridProps } from "./BoardGrid";
import { GRID_COLUMNS, GRID_ROW_GAP, GRID_ROW_HEIGHT } from "./gridLayout";

export interface EditableBoardGridProps extends BoardGridProps {
  width: number;
  /** A drop or resize of `item` ended; `layout` is the grid as it now shows. */
  onItemStop: (layout: readonly LayoutItem[], item: LayoutItem) => void;
}

export function EditableBoardGrid({ items, width, onItemStop, children }: EditableBoardGridProps) {
  const stop = (layout: readonly LayoutItem[], _old: LayoutItem | null, item: LayoutItem | null) => {
    if (item) onItemStop(layout, item);
  };
  return (
    <ReactGridLayout
      width={width}
      layout={items.map((item) => ({ ...item }))}
      gridConfig={{
        cols: GRID_COLUMNS,
        rowHeight: GRID_ROW_HEIGHT,
        margin: [0, GRID_ROW_GAP],
        containerPadding: [0, 0],
      }}
      dragConfig={{ enabled: true, handle: ".widget-drag-handle", cancel: ".widget-action" }}
      resizeConfig={{ enabled: true, handles: ["s", "n", "se"] }}
      compactor={noCompactor}
      onDragStop={stop}
      onResizeStop={stop}
    >
      {items.map((item) => (
        <div key={item.i}>{children(item.i)}</div>
      ))}
    </ReactGridLayout>
  );
}
