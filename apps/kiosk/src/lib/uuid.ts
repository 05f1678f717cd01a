// Random UUIDs (version 4) from `crypto.getRandomValues`, which, unlike `crypto.randomUUID`,
// also exists on pages served over plain http.

type RandomSource = { getRandomValues(array: Uint8Array): Uint8Array };

/** A version-4 UUID, or null when the platform has no random source. */
export function randomUuid(source: RandomSource | undefined = globalThis.crypto): string | null {
  if (!source || typeof source.getRandomValues !== "function") return null;
  const bytes = source.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6]! & 0x0f) | 0x40;
  bytes[8] = (bytes[8]! & 0x3f) | 0x80;
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}
