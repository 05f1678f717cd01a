// A row of the identification page's value lists.

/** A row of a value list; its shown value is also its `data-value`. */
export function ValueRow({ label, value, testId }: { label: string; value: string; testId?: string }) {
  return (
    <div
      className="flex items-baseline justify-between gap-4 border-b border-slate-100 py-2 last:border-b-0"
      data-value={value}
      data-testid={testId}
    >
      <dt className="text-slate-600">{label}</dt>
      <dd className="font-semibold">{value}</dd>
    </div>
  );
}
