import {
  type Calendar,
  knownFields,
  type Profile,
  type TimetableSummary,
  type WeatherLocation,
  type Widget,
} from "@pellora/contracts";
import { Suspense, useId, useMemo, useState } from "react";

import { Button, Modal } from "../../ui";
import type { SettingsDraft, WidgetSettingsData } from "../widgets";
import { getWidgetDefinition, normalizeWidgetSettings, validateWidgetSettings } from "../widgets";
import { WidgetSettingsDataProvider } from "../widgets";
export interface WidgetSettingsDialogProps {
  widget: Widget;
  locations: readonly WeatherLocation[];
  calendars: readonly Calendar[];
  timetables: readonly TimetableSummary[];
  users: readonly Profile[];
  /** Called with the trimmed title and the settings to store; the dialog closes right after. */
  onChange: (patch: { title: string; settings: SettingsDraft }) => void;
  onClose: () => void;
}

/**
 * Edits a widget's title and settings with its type's form. The first failing check shows in a
 * red box and keeps "Speichern" disabled. A new version of the widget (after the board refreshed)
 * replaces unsaved edits.
 */
export function WidgetSettingsDialog({
  widget,
  locations,
  calendars,
  timetables,
  users,
  onChange,
  onClose,
}: WidgetSettingsDialogProps) {
  const titleId = useId();
  const inputId = useId();
  const [source, setSource] = useState(widget);
  const [title, setTitle] = useState(widget.title);
  const [draft, setDraft] = useState<SettingsDraft>(widget.settings);
  if (
    source.id !== widget.id ||
    source.title !== widget.title ||
    JSON.stringify(source.settings) !== JSON.stringify(widget.settings)
  ) {
    setSource(widget);
    setTitle(widget.title);
    setDraft(widget.settings);
  }

  const data = useMemo<WidgetSettingsData>(
    () => ({ locations, calendars, timetables, users }),
    [locations, calendars, timetables, users],
  );
  const error = validateWidgetSettings(widget, title, draft, data);
  const SettingsForm = getWidgetDefinition(widget.widgetType)?.SettingsComponent;

  const save = () => {
    if (error) return;
    const settings = normalizeWidgetSettings(widget, draft, data);
    // Only what the type's record knows is saved; the core refuses anything else.
    const record = getWidgetDefinition(widget.widgetType)?.settings;
    onChange({ title: title.trim(), settings: record ? knownFields(record, settings) : settings });
    onClose();
  };

  return (
    <Modal
      aria-labelledby={titleId}
      data-testid="widget-settings-dialog"
      onEscape={onClose}
      className="flex max-h-[calc(100dvh-2rem)] max-w-2xl flex-col"
    >
      <form
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
        className="flex min-h-0 flex-col gap-4"
      >
        <div className="flex items-center justify-between gap-4">
          <h2 id={titleId} className="m-0 text-2xl font-bold">
            Widget-Einstellungen
          </h2>
          <Button variant="secondary" type="button" data-testid="widget-settings-close-button" onClick={onClose}>
            Schliessen
          </Button>
        </div>
        <div className="-mx-1 flex min-h-0 flex-col gap-4 overflow-y-auto px-1 pb-1">
          <label htmlFor={inputId} className="flex flex-col gap-1 text-base font-semibold text-slate-800">
            Titel
            <input
              id={inputId}
              data-testid="widget-settings-title-input"
              value={title}
              onChange={(event) => setTitle(event.target.value)}
              className="min-h-12 rounded-xl border border-slate-300 px-3 text-lg font-normal text-slate-950 focus:border-sky-600 focus:outline-none"
            />
          </label>
          <WidgetSettingsDataProvider value={data}>
            {SettingsForm && (
              <Suspense fallback={<p className="m-0 text-base text-slate-500">Einstellungen werden geladen.</p>}>
                <SettingsForm
                  widget={widget}
                  settingsDraft={draft}
                  updateSettingsDraft={(patch) => setDraft((current) => ({ ...current, ...patch }))}
                />
              </Suspense>
            )}
          </WidgetSettingsDataProvider>
        </div>
        {error && (
          <p
            role="alert"
            data-testid="widget-settings-error"
            className="m-0 rounded-xl bg-red-50 px-4 py-3 text-base font-semibold text-red-700"
          >
            {error}
          </p>
        )}
        <div className="flex justify-end gap-3">
          <Button variant="secondary" type="button" data-testid="widget-settings-cancel-button" onClick={onClose}>
            Abbrechen
          </Button>
          <Button type="submit" data-testid="widget-settings-save-button" disabled={Boolean(error)}>
            Speichern
          </Button>
        </div>
      </form>
    </Modal>
  );
}
