// Stand-in for a page that is not built yet: its name, a plain note and the core server it talks to.

import { getCoreHttpUrl } from "../api/core";

export interface PlaceholderPageProps {
  /** Key of the page, for tests and diagnostics. */
  page: string;
  /** German page name. */
  title: string;
}

export function PlaceholderPage({ page, title }: PlaceholderPageProps) {
  return (
    <main data-testid="page-placeholder" data-page={page} className="mx-auto max-w-3xl p-8">
      <h1 className="text-2xl font-semibold">{title}</h1>
      <p className="mt-2 text-slate-600">Platzhalter: Diese Seite ist noch nicht fertig.</p>
      <p className="mt-4 text-sm text-slate-500" data-testid="core-address">
        Server: {getCoreHttpUrl()}
      </p>
    </main>
  );
}
