// The steps of connecting a Google account on the form page, and the account's calendars to
// choose from once it is connected.
import type { GoogleCalendarCandidate } from "@pellora/contracts";
import { CircleCheck, ExternalLink, Link2 } from "lucide-react";

import { Button, fieldClass, labelClass } from "../../../ui";

export interface GoogleConnectPanelProps {
  redirectUri: string;
  authUrl: string;
  isWaitingForCallback: boolean;
  code: string;
  accountId: string;
  calendars: readonly GoogleCalendarCandidate[];
  selectedCalendarId: string;
  isLoadingUrl: boolean;
  isConnecting: boolean;
  hasError: boolean;
  errorMessage: string | null;
  onCreateAuthUrl: () => void;
  onOpenAuthUrl: () => void;
  onCodeChange: (code: string) => void;
  onConnect: () => void;
  onSelectedCalendarChange: (id: string) => void;
}

const STEPS = [
  " Erzeuge die Google-URL und öffne sie im Systembrowser. Google fragt nach Kalenderzugriff.",
  " Nach der Freigabe kehrst du zum Kiosk zurück. Der Account wird automatisch verbunden.",
  " Wähle danach den Google-Kalender aus, setze Rechte und speichere. Beim Speichern wird direkt synchronisiert.",
];

export function GoogleConnectPanel(p: GoogleConnectPanelProps) {
  if (p.accountId) {
    return (
      <div
        className="flex flex-col gap-3 rounded-2xl border border-emerald-200 bg-emerald-50 p-4"
        data-testid="google-connected"
      >
        <h3 className="flex items-center gap-2 text-lg font-bold text-emerald-900">
          <CircleCheck aria-hidden className="size-6" />
          Google ist verbunden
        </h3>
        <p>Wähle jetzt den Google-Kalender aus, der in Pellora erscheinen soll.</p>
        {p.calendars.length > 0 ? (
          <label className={labelClass}>
            Google Kalender auswählen
            <select
              className={fieldClass}
              data-testid="google-calendar-select"
              value={p.selectedCalendarId}
              onChange={(e) => p.onSelectedCalendarChange(e.target.value)}
            >
              {p.calendars.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.readOnly ? `${c.name} (Read-only)` : c.name}
                </option>
              ))}
            </select>
          </label>
        ) : (
          <p className="text-slate-600">Keine Google-Kalender gefunden.</p>
        )}
      </div>
    );
  }
  const typing = p.code.trim() !== "";
  return (
    <div
      className="flex flex-col gap-4 rounded-2xl border border-slate-200 bg-slate-50 p-4"
      data-testid="google-connect-panel"
    >
      <h3 className="text-lg font-bold">Google Kalender verbinden</h3>
      <ol className="flex flex-col gap-1">
        {STEPS.map((text, i) => (
          <li key={i}>
            <b>{`${i + 1}.`}</b>
            {text}
          </li>
        ))}
      </ol>
      {!typing ? (
        <div className="flex flex-wrap gap-3">
          <Button type="button" disabled={p.isLoadingUrl} onClick={p.onCreateAuthUrl} data-testid="google-create-url">
            <Link2 aria-hidden className="size-5" />
            Google-URL erzeugen
          </Button>
          {p.authUrl ? (
            <Button type="button" variant="secondary" onClick={p.onOpenAuthUrl} data-testid="google-open-url">
              <ExternalLink aria-hidden className="size-5" />
              Google öffnen
            </Button>
          ) : null}
        </div>
      ) : null}
      <label className={labelClass}>
        Google Code (Fallback)
        <textarea
          className={`${fieldClass} min-h-20 py-2 font-mono text-base`}
          data-testid="google-code-input"
          value={p.code}
          onChange={(e) => p.onCodeChange(e.target.value)}
        />
      </label>
      <div>
        <Button
          type="button"
          variant="secondary"
          disabled={p.code.trim() === "" || p.isConnecting}
          onClick={p.onConnect}
          data-testid="google-connect-code"
        >
          Code verbinden
        </Button>
      </div>
      {p.isWaitingForCallback ? (
        <p className="text-slate-600" data-testid="google-waiting">
          Warte auf Google-Callback im lokalen Core.
        </p>
      ) : null}
      {p.hasError ? (
        <p role="alert" className="font-semibold text-red-600" data-testid="google-error">
          {`Google-Flow konnte nicht abgeschlossen werden. ${
            p.errorMessage
              ? `Details: ${p.errorMessage}`
              : "Prüfe `.env`, Redirect URI und Google Cloud OAuth-Konfiguration."
          }`}
        </p>
      ) : null}
      <p className="text-sm text-slate-500">{`Redirect URI: ${p.redirectUri}`}</p>
    </div>
  );
}
