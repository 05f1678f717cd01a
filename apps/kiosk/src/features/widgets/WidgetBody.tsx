import { isUnreadableWidget, type Widget } from "@pellora/contracts";
import { Component, type ReactNode, Suspense } from "react";

import { definitionOf } from "./registry";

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
    return this.state.failed ? <WidgetFailed /> : this.props.children;
  }
}

function WidgetFailed() {
  return (
    <p role="alert" className="text-base font-semibold text-red-700">
      Widget konnte nicht geladen werden.
    </p>
  );
}

/** A widget's content, drawn by its type's component once that has loaded. */
export function WidgetBody({ widget }: { widget: Widget }) {
  const definition = definitionOf(widget);
  if (!definition) {
    return (
      <p className="text-base font-semibold text-red-700">Widget-Typ wird nicht unterstützt: {widget.widgetType}</p>
    );
  }
  // Content the core sent that does not fit the type's record: this widget fails, the board stays.
  if (isUnreadableWidget(widget)) return <WidgetFailed />;
  const { Component: WidgetComponent, loadingLabel } = definition;
  return (
    <WidgetGuard>
      <Suspense fallback={<p className="text-base text-slate-500">{loadingLabel}</p>}>
        <WidgetComponent widget={widget} />
      </Suspense>
    </WidgetGuard>
  );
}
