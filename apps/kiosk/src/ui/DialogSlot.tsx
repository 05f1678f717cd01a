// A dialog whose code loads when it is first opened: until then the first screen carries neither
// the dialog nor its focus trap. While the code arrives, a quiet panel says so in German.
import { LoaderCircle } from "lucide-react";
import { type ReactNode, Suspense } from "react";
import { createPortal } from "react-dom";

/** The stand-in for a dialog whose code is still loading: the dialog's backdrop and a small panel. */
export function DialogLoading() {
  return createPortal(
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-slate-950/40 p-4">
      <div
        role="status"
        className="flex items-center gap-3 rounded-3xl border-2 border-slate-200 bg-white px-6 py-5 text-lg font-semibold text-slate-700 shadow-lg"
      >
        <LoaderCircle aria-hidden="true" className="size-6 animate-spin text-sky-600" />
        Wird geladen …
      </div>
    </div>,
    document.body,
  );
}

/**
 * Draws `children` (a lazily loaded dialog) only while `open`; a closed dialog asks for no code.
 * While its code loads, `DialogLoading` stands in for it.
 */
export function DialogSlot({ open, children }: { open: boolean; children: ReactNode }) {
  if (!open) return null;
  return <Suspense fallback={<DialogLoading />}>{children}</Suspense>;
}
