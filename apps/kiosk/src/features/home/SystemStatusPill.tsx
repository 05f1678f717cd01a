// The status button at the top right and its panel: how the core, the database, the last sync
// and the camera are doing.
import { CircleCheck, Database, RefreshCw, Server, Video, Wifi, WifiOff, X } from "lucide-react";
import { useEffect, useId, useState } from "react";

import { mergeClasses } from "../../ui";
import { type StatusRow, statusRows } from "./homeRules";
import { useHealth } from "./useHealth";

const ROW_ICONS: Record<StatusRow["key"], typeof Server> = {
  core: Server,
  database: Database,
  sync: RefreshCw,
  camera: Video,
};

export function SystemStatusPill({ compact }: { compact: boolean }) {
  const { health, failed, text, online } = useHealth();
  const [open, setOpen] = useState(false);
  const panelId = useId();
  const Icon = online ? Wifi : WifiOff;

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setOpen(false);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open]);

  return (
    <div className="relative">
      <button
        type="button"
        title={text}
        aria-label={`${text}. Systemzustand anzeigen`}
        aria-expanded={open}
        aria-controls={panelId}
        data-testid="system-status-button"
        onClick={() => setOpen((o) => !o)}
        className="inline-flex min-h-12 min-w-12 cursor-pointer items-center justify-center gap-2 rounded-full bg-white/95 px-3 font-semibold text-slate-800 hover:bg-slate-100"
      >
        <Icon aria-hidden="true" className={mergeClasses("size-5", online ? "text-emerald-600" : "text-amber-600")} />
        {!compact && <span className="hidden lg:inline">{text}</span>}
      </button>
      {open && (
        <section
          id={panelId}
          aria-label="Systemzustand"
          className="absolute top-full right-0 z-50 mt-2 w-80 rounded-3xl border border-slate-200 bg-white p-4 text-slate-950 shadow-xl"
        >
          <div className="flex items-start justify-between gap-2">
            <div>
              <h2 className="m-0 text-lg font-bold">Systemzustand</h2>
              <p className="m-0 text-sm text-slate-600">{text}</p>
            </div>
            <button
              type="button"
              aria-label="Status schliessen"
              onClick={() => setOpen(false)}
              className="inline-flex size-11 cursor-pointer items-center justify-center rounded-full hover:bg-slate-100"
            >
              <X aria-hidden="true" className="size-5" />
            </button>
          </div>
          <ul className="m-0 mt-3 flex list-none flex-col gap-2 p-0">
            {statusRows(health, failed).map((row) => {
              const RowIcon = ROW_ICONS[row.key];
              return (
                <li
                  key={row.key}
                  data-testid={`system-status-row-${row.key}`}
                  className="flex items-center gap-3 rounded-2xl bg-slate-50 px-3 py-2"
                >
                  <RowIcon aria-hidden="true" className="size-5 shrink-0 text-slate-500" />
                  <span className="flex min-w-0 flex-1 flex-col leading-tight">
                    <span className="text-xs font-semibold text-slate-500 uppercase">{row.label}</span>
                    <span className="truncate font-semibold">{row.value}</span>
                  </span>
                  <CircleCheck
                    aria-hidden="true"
                    data-fine={row.fine}
                    className={mergeClasses("size-5 shrink-0", row.fine ? "text-emerald-600" : "text-amber-500")}
                  />
                </li>
              );
            })}
          </ul>
        </section>
      )}
    </div>
  );
}
