// What a page shows when its part fails to draw: a part whose code could not be loaded (the core
// gone away, say) or one that threw. German text, a retry that draws the part anew, and the way
// back to the family home. Never the router's own developer page.
import { useQueryErrorResetBoundary } from "@tanstack/react-query";
import { House, RefreshCw, TriangleAlert } from "lucide-react";
import { Component, type ReactNode } from "react";
import { Link, useLocation } from "react-router";

import { coreErrorText, isNetworkFailure } from "../api/errors";
import { retryFailedParts } from "../lib/lazyPart";
// The kit's button classes only: the class merging stays out of the start-up code.
import { buttonClass } from "../ui/buttonClasses";

/** True for a failed load of a lazily loaded part of the app (its file did not arrive). */
export function isPartLoadFailure(error: unknown): boolean {
  if (!(error instanceof Error)) return false;
  return (
    /dynamically imported module|Importing a module script failed|error loading dynamically imported module/i.test(
      error.message,
    ) || error.name === "ChunkLoadError"
  );
}

/** The German explanation for a failure of a page part. */
export function pageErrorText(error: unknown): string {
  if (isPartLoadFailure(error) || isNetworkFailure(error)) {
    return "Der Core ist nicht erreichbar. Bitte die Verbindung prüfen und erneut versuchen.";
  }
  return coreErrorText(error, "Beim Anzeigen ist ein Fehler aufgetreten.");
}

export interface PageErrorViewProps {
  error: unknown;
  /** Draws the part anew; without it "Erneut versuchen" reloads the whole page. */
  onRetry?: () => void;
}

export function PageErrorView({ error, onRetry }: PageErrorViewProps) {
  return (
    <main data-testid="page-error" className="mx-auto flex min-h-[60vh] w-full max-w-3xl flex-col justify-center p-8">
      <section
        role="alert"
        className="flex flex-col items-start gap-4 rounded-3xl border border-red-200 bg-red-50 p-5 text-red-900 shadow-sm"
      >
        <h1 className="m-0 flex items-center gap-3 text-2xl font-bold">
          <TriangleAlert aria-hidden="true" className="size-7 shrink-0" />
          Dieser Teil konnte nicht geladen werden.
        </h1>
        <p className="m-0 text-lg">{pageErrorText(error)}</p>
        <div className="flex flex-wrap gap-3">
          <button
            type="button"
            className={buttonClass()}
            data-testid="page-error-retry"
            onClick={() => (onRetry ? onRetry() : window.location.reload())}
          >
            <RefreshCw aria-hidden="true" className="size-5" />
            Erneut versuchen
          </button>
          <Link
            to="/"
            data-testid="page-error-home"
            className="inline-flex min-h-14 items-center gap-2 rounded-2xl bg-slate-100 px-5 py-3 text-base font-semibold text-slate-950 hover:bg-slate-200"
          >
            <House aria-hidden="true" className="size-5" />
            Zur Familienstartseite
          </Link>
        </div>
      </section>
    </main>
  );
}

interface BoundaryProps {
  children: ReactNode;
  /** A change (another address) draws the part anew. */
  resetKey: string;
  resetQueries: () => void;
}

interface BoundaryState {
  error: unknown;
  failed: boolean;
  attempt: number;
  resetKey: string;
}

class PartBoundary extends Component<BoundaryProps, BoundaryState> {
  state: BoundaryState = { error: null, failed: false, attempt: 0, resetKey: this.props.resetKey };

  static getDerivedStateFromError(error: unknown): Partial<BoundaryState> {
    return { error, failed: true };
  }

  static getDerivedStateFromProps(props: BoundaryProps, state: BoundaryState): Partial<BoundaryState> | null {
    if (props.resetKey === state.resetKey) return null;
    return { resetKey: props.resetKey, failed: false, error: null, attempt: state.attempt + 1 };
  }

  retry = () => {
    retryFailedParts();
    this.props.resetQueries();
    this.setState((s) => ({ failed: false, error: null, attempt: s.attempt + 1 }));
  };

  render() {
    if (this.state.failed) return <PageErrorView error={this.state.error} onRetry={this.retry} />;
    // A new attempt mounts the part afresh: its lazily loaded code and its queries are asked for again.
    return <PartAttempt key={this.state.attempt}>{this.props.children}</PartAttempt>;
  }
}

const PartAttempt = ({ children }: { children: ReactNode }) => children;

/** Keeps a failure of the part inside it on the page, with a retry and the way home. */
export function PageErrorBoundary({ children }: { children: ReactNode }) {
  const { pathname } = useLocation();
  const { reset } = useQueryErrorResetBoundary();
  return (
    <PartBoundary resetKey={pathname} resetQueries={reset}>
      {children}
    </PartBoundary>
  );
}
