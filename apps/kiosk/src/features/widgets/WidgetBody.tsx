import { readSettings, type Widget } from "@pellora/contracts";
import { Component, type ReactNode, Suspense, useMemo } from "react";

import { getWidgetDefinition } from "./registry";
import type { WidgetDefinition } from "./types";

/** Shows one failure for one widget and keeps showing it until the widget is drawn anew. */
export class WidgetGuard extends Component<
  { children: ReactNode; onError?: (error: Error) => void },
  { failed: boolean }
> {
  state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  componentDidCatch(error: Error) {
    this.props.onError?.(error);
  }
  render() {
    if (this.state.failed) {
      return (
        <p role="alert" className="text-base font-semibold text-red-700">
          Widget konnte nicht geladen werden.
        </p>
      );
    }
    return this.props.children;
  }
}

/**
 * The widget as its component may trust it: settings read through the type's record (a field
 * that is missing or out of bounds takes its default), and whether its content fits its record.
 */
function checkedWidget(definition: WidgetDefinition, widget: Widget): { widget: Widget; contentFits: boolean } {
  const contentFits = widget.renderData === null || definition.content.safeParse(widget.renderData).success;
  return { widget: { ...widget, settings: readSettings(definition.settings, widget.settings) }, contentFits };
}

/** A widget's content, drawn by its type's component once that has loaded. */
export function WidgetBody({ widget }: { widget: Widget }) {
  const definition = getWidgetDefinition(widget.widgetType);
  const checked = useMemo(() => (definition ? checkedWidget(definition, widget) : null), [definition, widget]);
  if (!definition || !checked) {
    return (
      <p className="text-base font-semibold text-red-700">Widget-Typ wird nicht unterstützt: {widget.widgetType}</p>
    );
  }
  if (!checked.contentFits) {
    return (
      <p role="alert" className="text-base font-semibold text-red-700">
        Die Daten dieses Widgets sind fehlerhaft und können nicht angezeigt werden.
      </p>
    );
  }
  const { Component: WidgetComponent, loadingLabel } = definition;
  return (
    <WidgetGuard>
      <Suspense fallback={<p className="text-base text-slate-500">{loadingLabel}</p>}>
        <WidgetComponent widget={checked.widget} />
      </Suspense>
    </WidgetGuard>
  );
}
