// The Berlin clock the browser tests read times on: the demo family lives in Europe/Berlin, and
// the pages show and store times on the family's clock whatever the machine's own zone.

/** Date key ("YYYY-MM-DD") and "HH:MM" of `at` on the Berlin clock, read from the formatter's parts. */
export function berlin(at: Date = new Date()): { key: string; clock: string } {
  const parts = new Intl.DateTimeFormat("en-US", {
    timeZone: "Europe/Berlin",
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
    hourCycle: "h23",
  }).formatToParts(at);
  const part = (type: string) => parts.find((p) => p.type === type)?.value ?? "";
  return { key: `${part("year")}-${part("month")}-${part("day")}`, clock: `${part("hour")}:${part("minute")}` };
}

/** Today's date key in Berlin. */
export const berlinToday = (): string => berlin().key;
