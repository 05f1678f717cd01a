// Shown in place of a parent page that the session may not open.
import { ShieldAlert } from "lucide-react";
import { Link, useLocation } from "react-router";

import { parentLoginHref } from "./parentAccess";

export function AccessDeniedPage({ offerLogin }: { offerLogin: boolean }) {
  const location = useLocation();
  return (
    <main className="mx-auto flex min-h-screen max-w-2xl flex-col items-center justify-center gap-4 p-8 text-center">
      <span className="flex size-20 items-center justify-center rounded-3xl bg-amber-100 text-amber-700">
        <ShieldAlert aria-hidden="true" className="size-10" />
      </span>
      <h1 data-testid="parent-access-denied" className="text-3xl font-bold text-slate-950">
        Zugriff verweigert
      </h1>
      <p className="text-lg text-slate-600">Diese Ansicht ist nur für berechtigte Elternteile zugänglich.</p>
      <div className="mt-2 flex flex-wrap justify-center gap-3">
        <Link
          to="/"
          className="inline-flex min-h-12 items-center rounded-2xl bg-slate-100 px-5 font-semibold text-slate-950 hover:bg-slate-200"
        >
          Zur Startseite
        </Link>
        {offerLogin && (
          <Link
            to={parentLoginHref(location.pathname + location.search + location.hash)}
            data-testid="parent-access-denied-login-link"
            className="inline-flex min-h-12 items-center rounded-2xl bg-slate-950 px-5 font-semibold text-white hover:bg-slate-800"
          >
            Als Elternteil anmelden
          </Link>
        )}
      </div>
    </main>
  );
}
