// "Termin": starts a new event in a calendar widget, for those who may create one.
import { Plus } from "lucide-react";

export function NewEventButton({ onClick }: { onClick: () => void }) {
  return (
    <button
      type="button"
      className="widget-action inline-flex min-h-11 items-center gap-2 self-start rounded-xl bg-slate-100 px-4 font-semibold text-slate-900 active:bg-slate-200"
      onClick={onClick}
    >
      <Plus size={18} aria-hidden />
      Termin
    </button>
  );
}
