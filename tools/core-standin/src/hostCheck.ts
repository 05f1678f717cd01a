// Only requests addressed to a loopback name are answered: a page elsewhere whose own host name
// resolves to 127.0.0.1 (DNS rebinding) sends its own name in Host and is refused.

const LOOPBACK_NAMES = new Set(["127.0.0.1", "localhost", "[::1]"]);

/** True for "127.0.0.1", "localhost" or "[::1]", each with an optional port; false without a Host. */
export function isLoopbackHost(host: string | undefined): boolean {
  if (host === undefined) return false;
  const match = /^(\[[^\]]*\]|[^:]*)(?::(\d{1,5}))?$/.exec(host.trim().toLowerCase());
  if (!match) return false;
  return LOOPBACK_NAMES.has(match[1]!.replace(/\.$/, ""));
}
