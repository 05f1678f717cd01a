import type { Widget } from "@pellora/contracts";
import { useId, useState } from "react";

import { Button, Modal } from "../../ui";
import { getWidgetDefinition, normalizeWidgetSettings, validateWidgetSettings } from "../widgets/registry";
import type { SettingsDraft } from "../widgets/settingsRules";

export interface WidgetSettingsDialogProps {
  widget: Widget;
  pending: boolean;
  onSave: (title: string, settings: SettingsDraft) => void;
  onClose: () => void;
}

/** Edits a widget's title and settings; the first failing check is shown and nothing is saved. */
export function WidgetSettingsDialog({ widget, pending, onSave, onClose }: WidgetSettingsDialogProps) {
  const titleId = useId();
  const inputId = useId();
  const [title, setTitle] = useState(widget.title);
  const [draft, setDraft] = useState<SettingsDraft>(widget.settings);
  const [error, setError] = useState<string | null>(null);
  const definition = getWidgetDefinition(widget.widgetType);
  const SettingsForm = definition?.SettingsComponent;

  const submit = () => {
    const problem = validateWidgetSettings(widget, title, draft, null);
    if (problem) {
      setError(problem);
      return;
    }
    setError(null);
    onSave(title.trim(), normalizeWidgetSettings(widget, draft, null));
  };

  return (
    <Modal aria-labelledby={titleId} data-testid="widget-settings-dialog" onEscape={onClose} className="max-w-xl">
      <form
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
        className="flex flex-col gap-4"
      >
        <h2 id={titleId} className="m-0 text-2xl font-bold">
          Widget-Einstellungen
        </h2>
        <label htmlFor={inputId} className="flex flex-col gap-1 text-base font-semibold text-slate-700">
          Name
          <input
            id={inputId}
            value={title}
            onChange={(event) => setTitle(event.target.value)}
            className="min-h-12 rounded-xl border-2 border-slate-200 px-4 text-lg font-normal text-slate-950 focus:border-sky-600 focus:outline-none"
          />
        </label>
        {SettingsForm && <SettingsForm widget={widget} draft={draft} onChange={setDraft} />}
        {error && (
          <p role="alert" className="m-0 text-base font-semibold text-red-700">
            {error}
          </p>
        )}
        <div className="flex justify-end gap-3">
          <Button variant="secondary" type="button" onClick={onClose}>
            Abbrechen
          </Button>
          <Button type="submit" disabled={pending}>
            Speichern
          </Button>
        </div>
      </form>
    </Modal>
  );
}
