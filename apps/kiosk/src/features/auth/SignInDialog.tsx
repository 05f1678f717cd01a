// The sign-in dialog: heading, close button and the sign-in panel, above everything else.
import { X } from "lucide-react";

import { Modal } from "../../ui";
import { ParentLoginPanel } from "./ParentLoginPanel";

export interface SignInDialogProps {
  targetUserId?: string;
  onAuthenticated(): void;
  onClose(): void;
}

export function SignInDialog({ targetUserId, onAuthenticated, onClose }: SignInDialogProps) {
  return (
    <Modal
      data-testid="parent-auth-modal"
      aria-labelledby="parent-auth-title"
      className="max-h-[92vh] max-w-5xl"
      backdropClassName="backdrop-blur-sm"
    >
      <div className="mb-4 flex items-start justify-between gap-4">
        <div>
          <h2 id="parent-auth-title" className="text-2xl font-bold">
            Anmelden
          </h2>
          <p className="mt-1 text-slate-600">Wähle den Account, mit dem du angemeldet sein möchtest.</p>
        </div>
        <button
          type="button"
          aria-label="Anmeldung schliessen"
          data-testid="parent-auth-cancel-button"
          onClick={onClose}
          className="inline-flex size-12 shrink-0 cursor-pointer items-center justify-center rounded-full bg-slate-100 text-slate-700 hover:bg-slate-200"
        >
          <X aria-hidden="true" className="size-6" />
        </button>
      </div>
      <ParentLoginPanel targetUserId={targetUserId} onAuthenticated={onAuthenticated} />
    </Modal>
  );
}
