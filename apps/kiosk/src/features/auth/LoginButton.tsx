// The login button at the top right when nobody is signed in.
import { LogIn } from "lucide-react";

import { useNavDockStore } from "./navDockStore";

export function LoginButton({ onClick }: { onClick(): void }) {
  const docked = useNavDockStore((s) => s.navDocked);
  return (
    <button
      type="button"
      data-testid="login-button"
      title="Anmelden"
      aria-label="Anmelden"
      onClick={onClick}
      className="fixed top-3 right-3 z-40 inline-flex min-h-12 min-w-12 cursor-pointer items-center justify-center gap-2 rounded-full bg-slate-950 px-4 font-semibold text-white shadow-lg hover:bg-slate-800"
    >
      <LogIn aria-hidden="true" className="size-5" />
      {!docked && <span>Anmelden</span>}
    </button>
  );
}
