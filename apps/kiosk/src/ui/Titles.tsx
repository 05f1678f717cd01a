// Page and card headings: the heading with its small line above, the page head with a back link
// and an action, and a card's heading with its buttons.
import type { ReactNode } from "react";

/** The page's heading with an optional small line above it; `children` sit at the right. */
export function PageTitle({
  kicker,
  title,
  titleTestId,
  children,
}: {
  kicker?: string;
  title: string;
  titleTestId?: string;
  children?: ReactNode;
}) {
  return (
    <div className="flex flex-wrap items-end justify-between gap-4">
      <div>
        {kicker ? <p className="text-sm font-bold tracking-wide text-slate-500 uppercase">{kicker}</p> : null}
        <h1 className="text-3xl font-black text-slate-950" data-testid={titleTestId}>
          {title}
        </h1>
      </div>
      {children}
    </div>
  );
}

/** The back link above the page's heading; `action` sits at the right of the heading. */
export function PageHead({
  back,
  overline,
  title,
  titleTestId,
  action,
}: {
  back: ReactNode;
  overline?: string;
  title: string;
  titleTestId?: string;
  action?: ReactNode;
}) {
  return (
    <div className="flex flex-col gap-3">
      <div>{back}</div>
      <div className="flex flex-wrap items-end justify-between gap-3">
        <div>
          {overline ? <p className="text-sm font-semibold uppercase tracking-wide text-slate-500">{overline}</p> : null}
          <h1 className="text-3xl font-black text-slate-950" data-testid={titleTestId}>
            {title}
          </h1>
        </div>
        {action}
      </div>
    </div>
  );
}

export function CardHeader({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <div className="mb-3 flex flex-wrap items-center justify-between gap-3">
      <h2 className="text-xl font-bold">{title}</h2>
      {children ? <div className="flex flex-wrap gap-2">{children}</div> : null}
    </div>
  );
}
