// Small pieces the widget components share.
import type { ReactNode } from "react";

/**
 * The content of a widget fed by an outside connection, or null while it has nothing to show: no
 * connection chosen or no data yet.
 */
export function connectedContent<C>(widget: { status: string; renderData: C | null }): C | null {
  return widget.status === "CONFIG_REQUIRED" ? null : widget.renderData;
}

/** A widget's one-line state: loading, empty or a hint what to set up. */
export function WidgetNote({ children }: { children: ReactNode }) {
  return <p className="p-2 text-base text-slate-500">{children}</p>;
}

/** The hint of a widget fed by an outside `connection` while it has none: where to set one up. */
export function MissingConnectionNote({ connection }: { connection: string }) {
  return (
    <WidgetNote>{`Bitte ${connection} unter Elternmodus → Externe Verbindungen anlegen und im Widget auswählen.`}</WidgetNote>
  );
}

/** The bar of a day's progress: green as far as `completed` of `total` reach. */
export function ProgressBar({ completed, total }: { completed: number; total: number }) {
  return (
    <div className="h-2.5 min-w-16 flex-1 overflow-hidden rounded-full bg-slate-100" aria-hidden="true">
      <div
        className="h-full rounded-full bg-emerald-500 transition-[width]"
        style={{ width: `${total > 0 ? Math.min(100, (completed / total) * 100) : 0}%` }}
      />
    </div>
  );
}
