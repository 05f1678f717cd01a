// Caps per owner for what the stand-in keeps per person (sessions, passkey ceremonies): making
// room for one more entry of an owner drops only that owner's oldest, never anyone else's.

/**
 * Deletes the oldest entries of `entries` (a Map keeps the order of insertion) that `owned` picks
 * until fewer than `cap` of them are left.
 */
export function makeRoomFor<V>(entries: Map<string, V>, owned: (value: V) => boolean, cap: number): void {
  const own: string[] = [];
  for (const [key, value] of entries) if (owned(value)) own.push(key);
  for (let i = 0; own.length - i >= cap; i++) entries.delete(own[i]!);
}
