// The settings form a widget type shows until its own form has been built.
import type { WidgetSettingsFormProps } from "../registry";

export function PendingSettingsForm(_props: WidgetSettingsFormProps) {
  return (
    <p className="m-0 text-base text-slate-600">Für dieses Widget gibt es hier noch keine weiteren Einstellungen.</p>
  );
}
