// Small pieces the widget components share.
import type { ReactNode } from "react";

/** A boolean setting that counts as on unless it is set to false. */
export function settingOn(settings: unknown, key: string): boolean {
  const value =
    typeof settings === "object" && settings !== null ? (settings as Record<string, unknown>)[key] : undefined;
  return value !== false;
}

/** Whether a widget fed by an outside connection has nothing to show yet: no connection chosen or no data. */
export function awaitsConnection(widget: { status?: string; renderData?: unknown }): boolean {
  return widget.renderData === null || widget.renderData === undefined || widget.status === "CONFIG_REQUIRED";
}

/** A widget's one-line state: loading, empty or a hint what to set up. */
export function WidgetNote({ children }: { children: ReactNode }) {
  return <p className="p-2 text-base text-slate-500">{children}</p>;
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
