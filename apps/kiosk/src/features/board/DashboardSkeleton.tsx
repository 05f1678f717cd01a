/** A stand-in for a board while its data loads. */
export function DashboardSkeleton({ label, cards = 6 }: { label: string; cards?: number }) {
  return (
    <section aria-busy="true" aria-label={label} className="flex flex-col gap-4">
      <span className="sr-only">{label}</span>
      <div className="h-8 w-48 animate-pulse rounded-lg bg-slate-200" />
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-3">
        {Array.from({ length: cards }, (_, i) => (
          <div key={i} className="flex animate-pulse flex-col gap-3 rounded-3xl border border-slate-200 bg-white p-5">
            <div className="h-5 w-2/3 rounded bg-slate-200" />
            <div className="h-4 w-1/2 rounded bg-slate-200" />
            <div className="h-4 w-5/6 rounded bg-slate-200" />
            <div className="rounded-xl bg-slate-100" style={{ height: 48 + (i % 3) * 40 }} />
          </div>
        ))}
      </div>
    </section>
  );
}
