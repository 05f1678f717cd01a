// The head of an event dialog: its title and the close button.
import { X } from "lucide-react";
import type { Ref } from "react";

export function EventDialogHead({
  titleId,
  title,
  onClose,
  headRef,
}: {
  titleId: string;
  title: string;
  onClose: () => void;
  headRef?: Ref<HTMLDivElement>;
}) {
  return (
    <div ref={headRef} className="flex items-start justify-between gap-4">
      <h2 id={titleId} className="text-2xl font-black text-slate-950">
        {title}
      </h2>
      <button
        type="button"
        aria-label="Schliessen"
        title="Schliessen"
        onClick={onClose}
        className="inline-flex size-12 shrink-0 cursor-pointer items-center justify-center rounded-2xl bg-slate-100 text-slate-700 hover:bg-slate-200"
      >
        <X aria-hidden className="size-6" />
      </button>
    </div>
  );
}
