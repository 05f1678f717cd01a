// The round "X" in the corner of the timetable dialogs.
import { X } from "lucide-react";

export function DialogCloseButton({
  label = "Schliessen",
  testId,
  iconSize = 24,
  onClose,
}: {
  label?: string;
  testId: string;
  iconSize?: number;
  onClose: () => void;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      data-testid={testId}
      className="flex size-11 shrink-0 items-center justify-center rounded-full text-slate-500 hover:bg-slate-100"
      onClick={onClose}
    >
      <X size={iconSize} aria-hidden />
    </button>
  );
}
