// The account tiles of the sign-in panel, one radio button an account.
import type { Profile } from "@pellora/contracts";

export function AccountPicker({
  accounts,
  selectedId,
  targetUserId,
  onPick,
}: {
  accounts: readonly Profile[];
  selectedId: string | null;
  targetUserId?: string;
  onPick: (id: string) => void;
}) {
  return (
    <div role="radiogroup" aria-label="Account auswählen" className="grid grid-cols-2 gap-2 sm:grid-cols-3">
      {accounts.map((account) => {
        const isSelected = account.id === selectedId;
        const isOwner = account.id === targetUserId;
        return (
          <button
            key={account.id}
            type="button"
            role="radio"
            aria-checked={isSelected}
            data-testid={`auth-account-tile-${account.id}`}
            data-selected={String(isSelected)}
            data-dashboard-owner={String(isOwner)}
            onClick={() => onPick(account.id)}
            className={
              "flex min-h-16 cursor-pointer flex-col items-start justify-center rounded-2xl border-2 px-4 py-2 text-left transition " +
              (isSelected
                ? "border-slate-950 bg-slate-950 text-white"
                : "border-slate-200 bg-white text-slate-950 hover:border-slate-400")
            }
          >
            <span className="text-lg font-semibold">{account.displayName}</span>
            <span className={isSelected ? "text-sm text-slate-300" : "text-sm text-slate-500"}>
              {account.role === "PARENT" ? "Elternteil" : "Kind"}
            </span>
            {isOwner && (
              <span data-testid="auth-account-tile-owner" className="text-xs font-semibold">
                Dashboard-Besitzer:in
              </span>
            )}
            {isSelected && (
              <span data-testid="auth-account-tile-selected" className="sr-only">
                Ausgewählt
              </span>
            )}
          </button>
        );
      })}
    </div>
  );
}
