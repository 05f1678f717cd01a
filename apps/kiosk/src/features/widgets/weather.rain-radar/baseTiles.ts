// The base map under the radar: the front end's own tile setting, not data of the core.
import { getCoreHttpUrl } from "../../../api/core";

/** The tile address this build was made with (`VITE_PELLORA_MAP_TILE_URL`, see the README). */
const BUILT_TILE_URL: string | undefined = import.meta.env.VITE_PELLORA_MAP_TILE_URL;

const TEMPLATE = /\{z\}[^\s]*\{x\}[^\s]*\{y\}/;

/**
 * The base map's z/x/y PNG address from the tile setting: an http(s) address as it is, a path
 * beginning with "/" on the core's host (where the demo's stand-in serves its own tiles). None (the
 * radar over a plain background) without a setting, for one without {z}, {x} and {y} in this order,
 * or for any other scheme.
 */
export function baseTileUrl(
  setting: string | null | undefined = BUILT_TILE_URL,
  coreHttpUrl: string = getCoreHttpUrl(),
): string | null {
  const text = setting?.trim() ?? "";
  if (!TEMPLATE.test(text) || /\s/.test(text)) return null;
  if (/^https?:\/\/[^/]/i.test(text)) return text;
  if (!text.startsWith("/") || text.startsWith("//")) return null;
  try {
    const core = new URL(coreHttpUrl);
    return core.protocol === "http:" || core.protocol === "https:" ? `${core.origin}${text}` : null;
  } catch {
    return null;
  }
}
