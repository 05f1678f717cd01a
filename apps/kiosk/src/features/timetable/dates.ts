// Local date keys for the timetable pages.

const pad = (n: number) => String(n).padStart(2, "0");

/** The device-local date of `moment` as YYYY-MM-DD. */
export function toDateKey(moment: Date = new Date()): string {
  return `${moment.getFullYear()}-${pad(moment.getMonth() + 1)}-${pad(moment.getDate())}`;
}

/** A date key moved by `days` calendar days (month and year ends and leap days included). */
export function addDaysToDateKey(key: string, days: number): string {
  const [y, m, d] = key.split("-").map(Number);
  const date = new Date(Date.UTC(y!, m! - 1, d! + days, 12));
  return `${date.getUTCFullYear()}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`;
}
