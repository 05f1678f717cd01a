import type { Widget, WidgetStatus } from "@pellora/contracts";
import { type LucideIcon, Settings, Trash2 } from "lucide-react";
import { useLayoutEffect, useRef } from "react";

import { Card, mergeClasses } from "../../ui";
import { isAutoHeightWidget } from "../widgets";
import { WidgetBody } from "../widgets";
import { autoHeightRows } from "./gridLayout";

const STATUS_LINE: Readonly<Record<WidgetStatus, string>> = {
  READY: "",
  STALE: "",
  UNAVAILABLE: "Daten nicht verfügbar",
  CONFIG_REQUIRED: "Konfiguration fehlt",
};

/** Height of the frame around the measured content: the card's padding above and below. */
const FRAME_PADDING_PX = 40;

export interface WidgetFrameProps {
  widget: Widget;
  editMode: boolean;
  onMeasuredRows: (widgetId: string, rows: number) => void;
  onSelect: (widgetId: string) => void;
  onDelete: (widgetId: string) => void;
}

const TOOL =
  "inline-flex size-11 shrink-0 cursor-pointer items-center justify-center rounded-xl border border-slate-200 bg-white text-slate-700 " +
  "transition hover:bg-slate-100 focus-visible:outline-2 focus-visible:outline-sky-600";

/** One widget's card: its title, status line, the edit tools in edit mode, and its content. */
export function WidgetFrame({ widget, editMode, onMeasuredRows, onSelect, onDelete }: WidgetFrameProps) {
  const autoHeight = isAutoHeightWidget(widget);
  const content = useRef<HTMLDivElement>(null);
  const report = useRef(onMeasuredRows);
  useLayoutEffect(() => {
    report.current = onMeasuredRows;
  });

  useLayoutEffect(() => {
    const element = content.current;
    if (!autoHeight || !element) return;
    const measure = () => report.current(widget.id, autoHeightRows(element.scrollHeight + FRAME_PADDING_PX));
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [autoHeight, widget.id, widget.renderData, widget.settings]);

  const status = STATUS_LINE[widget.status];
  return (
    <Card
      data-testid={`dashboard-widget-${widget.id}`}
      aria-labelledby={`dashboard-widget-title-${widget.id}`}
      className={mergeClasses("flex flex-col", autoHeight ? "min-h-full" : "h-full overflow-hidden")}
    >
      <div ref={content} className={mergeClasses("flex min-h-0 flex-col gap-3", !autoHeight && "flex-1")}>
        <div className="flex items-start gap-3">
          <div className="min-w-0 flex-1">
            <h2
              id={`dashboard-widget-title-${widget.id}`}
              data-testid={`dashboard-widget-title-${widget.id}`}
              className="m-0 truncate text-xl font-bold"
            >
              {widget.title}
            </h2>
            {status && <p className="m-0 text-sm font-semibold text-amber-700">{status}</p>}
          </div>
          {editMode && (
            <div className="flex shrink-0 gap-2">
              <span
                role="button"
                tabIndex={-1}
                title="Verschieben"
                aria-label="Verschieben"
                className={mergeClasses(
                  TOOL,
                  "widget-drag-handle cursor-move touch-none font-black tracking-tighter select-none",
                )}
              >
                ::
              </span>
              <ToolButton
                label="Einstellungen"
                icon={Settings}
                testId={`widget-settings-${widget.id}`}
                onClick={() => onSelect(widget.id)}
              />
              <ToolButton
                label="Löschen"
                icon={Trash2}
                testId={`widget-delete-${widget.id}`}
                className="border-red-200 text-red-600 hover:bg-red-50"
                onClick={() => onDelete(widget.id)}
              />
            </div>
          )}
        </div>
        <div className={mergeClasses("min-h-0", !autoHeight && "flex-1 overflow-hidden")}>
          <WidgetBody widget={widget} />
        </div>
      </div>
    </Card>
  );
}

/** An edit tool of the card: an icon button named by its title. */
function ToolButton({
  label,
  icon: Icon,
  testId,
  className,
  onClick,
}: {
  label: string;
  icon: LucideIcon;
  testId: string;
  className?: string;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      data-testid={testId}
      className={mergeClasses(TOOL, "widget-action", className)}
      onClick={onClick}
    >
      <Icon aria-hidden="true" className="size-5" />
    </button>
  );
}
