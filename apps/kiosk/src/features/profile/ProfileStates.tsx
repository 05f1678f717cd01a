// The states of a person's page besides the page itself: loading, no such person, and a failed load.
import { CircleAlert } from "lucide-react";

import { coreErrorText } from "../../api/errors";
import { Button, Card } from "../../ui";
import { DashboardSkeleton } from "../board";
export function ProfileLoading() {
  return (
    <>
      <div className="flex items-center gap-5" aria-hidden="true">
        <div className="size-24 animate-pulse rounded-3xl bg-slate-200" />
        <div className="h-10 w-72 animate-pulse rounded-xl bg-slate-200" />
      </div>
      <DashboardSkeleton label="Dein persönliches Dashboard wird geladen ..." />
    </>
  );
}

export function ProfileUnknown({ error }: { error: unknown }) {
  return (
    <Card
      role="alert"
      data-testid="profile-unknown"
      className="flex items-center gap-3 border-amber-200 bg-amber-50 text-amber-900"
    >
      <CircleAlert aria-hidden="true" className="size-6 shrink-0" />
      <p className="m-0 flex-1 text-lg font-semibold">{coreErrorText(error, "Diese Person gibt es nicht.")}</p>
    </Card>
  );
}

export function ProfileLoadError({ onRetry }: { onRetry: () => void }) {
  return (
    <Card className="flex flex-wrap items-center gap-3 border-red-200 bg-red-50 text-red-800">
      <CircleAlert aria-hidden="true" className="size-6" />
      <p className="m-0 flex-1 font-semibold">Dein Dashboard konnte nicht geladen werden.</p>
      <Button type="button" variant="secondary" onClick={onRetry}>
        Erneut versuchen
      </Button>
    </Card>
  );
}
