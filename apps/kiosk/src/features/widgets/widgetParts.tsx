// Small pieces the widget components share.
import type { ReactNode } from "react";

/** A boolean setting that counts as on unless it is set to false. */
export function settingOn(settings: unknown, key: string): boolean {
  const value =
    typeof settings === "object" && settings !== null ? (settings as Record<string, unknown>)[key] : undefined;
  return value !== false;
}

/** A widget's one-line state: loading, empty or a hint what to set up. */
export function WidgetNote({ children }: { children: ReactNode }) {
  return <p className="p-2 text-base text-slate-500">{children}</p>;
}
