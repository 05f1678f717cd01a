import type { DashboardScope, WidgetCatalogItem } from "@pellora/contracts";
import { useId } from "react";

import { Button, Modal } from "../../ui";
import { listWidgetDefinitions, WIDGET_CATEGORIES, type WidgetCategory, widgetIcon } from "./registry";

export interface CatalogGroup {
  label: WidgetCategory;
  items: WidgetCatalogItem[];
}

/**
 * The catalogue items a board may add, grouped by category in the fixed category order and,
 * inside a category, in the registry's order. Parent widgets only with a parent session.
 */
export function groupCatalogItems(
  items: readonly WidgetCatalogItem[],
  scope: DashboardScope,
  canAddParentWidgets: boolean,
): CatalogGroup[] {
  const kept = new Map<string, WidgetCatalogItem>();
  for (const item of items) {
    if (!item.supportedScopes.includes(scope.type)) continue;
    if (item.widgetType === "parent.verifications" && !canAddParentWidgets) continue;
    kept.set(item.widgetType, item);
  }
  const groups = new Map<WidgetCategory, WidgetCatalogItem[]>();
  const definitions = [...listWidgetDefinitions()].sort((a, b) => a.order - b.order);
  for (const definition of definitions) {
    const item = kept.get(definition.type);
    if (!item) continue;
    const list = groups.get(definition.category) ?? [];
    list.push(item);
    groups.set(definition.category, list);
  }
  return WIDGET_CATEGORIES.filter((c) => groups.has(c)).map((label) => ({ label, items: groups.get(label)! }));
}

export interface WidgetCatalogDialogProps {
  items: readonly WidgetCatalogItem[];
  scope: DashboardScope;
  canAddParentWidgets: boolean;
  loading: boolean;
  onAdd: (item: WidgetCatalogItem) => void;
  onClose: () => void;
}

/** Lets a person pick a widget type to add to the board. */
export function WidgetCatalogDialog({
  items,
  scope,
  canAddParentWidgets,
  loading,
  onAdd,
  onClose,
}: WidgetCatalogDialogProps) {
  const titleId = useId();
  const groups = groupCatalogItems(items, scope, canAddParentWidgets);
  return (
    <Modal aria-labelledby={titleId} data-testid="widget-catalog-dialog" onEscape={onClose} className="max-w-3xl">
      <div className="flex items-start justify-between gap-4">
        <div>
          <h2 id={titleId} className="m-0 text-2xl font-bold">
            Widget hinzufügen
          </h2>
          {loading && <p className="mt-1 text-base text-slate-500">Widgets werden geladen...</p>}
        </div>
        <Button variant="secondary" type="button" onClick={onClose}>
          Schliessen
        </Button>
      </div>
      <div className="mt-4 flex flex-col gap-6">
        {groups.map((group) => (
          <section key={group.label} aria-label={group.label}>
            <h3 className="m-0 mb-2 text-sm font-semibold tracking-wide text-slate-500 uppercase">{group.label}</h3>
            <div className="grid grid-cols-1 gap-3 sm:grid-cols-2">
              {group.items.map((item) => {
                const Icon = widgetIcon(item.widgetType);
                return (
                  <button
                    key={item.widgetType}
                    type="button"
                    data-testid={`widget-catalog-item-${item.widgetType}`}
                    onClick={() => onAdd(item)}
                    className="flex min-h-20 cursor-pointer items-start gap-3 rounded-2xl border border-slate-200 bg-white p-4 text-left transition hover:border-sky-300 hover:bg-sky-50 focus-visible:outline-2 focus-visible:outline-sky-600 active:scale-[0.99]"
                  >
                    <span className="flex size-11 shrink-0 items-center justify-center rounded-xl bg-sky-100 text-sky-700">
                      <Icon aria-hidden="true" className="size-6" />
                    </span>
                    <span className="min-w-0">
                      <span className="block text-lg font-semibold text-slate-950">{item.title}</span>
                      <span className="block text-base text-slate-600">{item.description}</span>
                    </span>
                  </button>
                );
              })}
            </div>
          </section>
        ))}
        {!loading && groups.length === 0 && <p className="text-base text-slate-600">Keine Widgets verfügbar.</p>}
      </div>
    </Modal>
  );
}
