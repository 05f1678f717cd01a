// The "Zurück" link at the top of a page: a grey pill, or a quiet text link on the timetable pages.
import { ArrowLeft } from "lucide-react";
import { Link } from "react-router";

import { mergeClasses } from "./mergeClasses";

export const backLinkClass =
  "inline-flex min-h-12 items-center gap-2 self-start rounded-2xl bg-slate-100 px-4 font-semibold text-slate-950 hover:bg-slate-200";

export const quietBackLinkClass =
  "inline-flex min-h-11 items-center gap-2 rounded-xl px-2 font-semibold text-slate-700 hover:bg-slate-100";

export interface BackLinkProps {
  /** Where the link leads; ignored when `onClick` is given (then it is a button). */
  to?: string;
  onClick?: () => void;
  testId?: string;
  quiet?: boolean;
  className?: string;
}

export function BackLink({ to, onClick, testId, quiet = false, className }: BackLinkProps) {
  const classes = mergeClasses(quiet ? quietBackLinkClass : backLinkClass, className);
  const content = (
    <>
      <ArrowLeft aria-hidden="true" className="size-5" />
      Zurück
    </>
  );
  if (onClick)
    return (
      <button type="button" data-testid={testId} className={classes} onClick={onClick}>
        {content}
      </button>
    );
  return (
    <Link to={to ?? "/parents"} data-testid={testId} className={classes}>
      {content}
    </Link>
  );
}
