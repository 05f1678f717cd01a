// The Google sign-in's addresses: the core's callback address the sign-in returns to, the check
// that a sign-in address from the core is safe to open, and opening it outside the kiosk window.
import { getCoreHttpUrl } from "../../../api/core";
import { ScreenMessageError } from "../../../api/errors";
import { invokeShell, isInsideShell } from "../../../lib/shellBridge";

/** The core's callback address for Google's redirect, from the core's HTTP base. */
export function googleRedirectUri(
  coreHttpUrl: string = getCoreHttpUrl(),
  pageOrigin: string | null = typeof window === "undefined" ? null : window.location.origin,
): string {
  let base = coreHttpUrl;
  if (!/^https?:\/\//i.test(base)) {
    const origin = pageOrigin && pageOrigin !== "null" ? pageOrigin : "http://localhost";
    base = new URL(base.startsWith("/") ? base : `/${base}`, origin).href;
  }
  const withSlash = base.endsWith("/") ? base : `${base}/`;
  return new URL("calendar/google/callback", withSlash).href;
}

const LOOPBACK_HOSTS = new Set(["127.0.0.1", "localhost", "[::1]"]);

export const UNSAFE_SIGN_IN_MESSAGE =
  "Die Google-Anmeldeadresse des Cores ist nicht sicher (nur https ist erlaubt) und wird nicht geöffnet.";

/**
 * Whether a sign-in address from the core may be opened: https, or plain http on this
 * machine's loopback (the stand-in's fake sign-in in tests and the demo). Nothing else.
 */
export function isOpenableSignInUrl(text: string): boolean {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return false;
  }
  if (url.username || url.password) return false;
  if (url.protocol === "https:") return true;
  return url.protocol === "http:" && LOOPBACK_HOSTS.has(url.hostname);
}

/**
 * Opens a sign-in address in the system browser: through the shell's opener inside the kiosk,
 * in a new tab in a browser. Throws `UNSAFE_SIGN_IN_MESSAGE` for an address that may not be
 * opened, and the opener's failure as it comes.
 */
export async function openExternalUrl(url: string, win: Window = window): Promise<void> {
  if (!isOpenableSignInUrl(url)) throw new ScreenMessageError(UNSAFE_SIGN_IN_MESSAGE);
  if (isInsideShell(win)) {
    await invokeShell("plugin:opener|open_url", { url }, win);
    return;
  }
  win.open(url, "_blank", "noreferrer");
}
