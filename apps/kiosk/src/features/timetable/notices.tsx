// The amber notice lines of the timetable pages: a discarded draft, an import into an existing plan.
import type { ReactNode } from "react";

export function Notice({
  testId,
  status = false,
  children,
}: {
  testId: string;
  status?: boolean;
  children: ReactNode;
}) {
  return (
    <p
      className="rounded-2xl border border-amber-300 bg-amber-50 px-4 py-3 font-semibold text-amber-800"
      role={status ? "status" : undefined}
      data-testid={testId}
    >
      {children}
    </p>
  );
}

/** Says that a stored draft could not be used; nothing when there is no such notice. */
export function DraftNotice({ notice }: { notice: string | null }) {
  return notice ? (
    <Notice status testId="timetable-draft-notice">
      {notice}
    </Notice>
  ) : null;
}
