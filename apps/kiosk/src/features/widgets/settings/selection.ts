// How the many-of selections of the settings forms change; every list keeps the order in which
// its entries were added.

/** `list` with `id` added at the end or taken out. */
export function toggled<T>(list: readonly T[], id: T, on: boolean): T[] {
  const without = list.filter((x) => x !== id);
  return on ? [...without, id] : without;
}

/**
 * A person toggled in a selection where an empty list means everybody: starts from every id when
 * all are on, and gives the empty list again once everybody is chosen.
 */
export function toggledPerson(listed: readonly string[], allIds: readonly string[], id: string, on: boolean): string[] {
  const start = listed.length === 0 ? allIds : listed;
  const next = toggled(start, id, on);
  return next.length === allIds.length ? [] : next;
}

/** A league toggled; the last remaining league cannot be turned off. */
export function toggledLeague(listed: readonly number[], id: number, on: boolean): number[] {
  const next = toggled(listed, id, on);
  return next.length === 0 ? [...listed] : next;
}
