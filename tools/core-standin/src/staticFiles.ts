// Serves the built front end under "/f/<id>/": a file by its path, a missing file under assets/
// as not found, and any other path (a page of the app) as index.html.
import { createReadStream, statSync } from "node:fs";
import type { ServerResponse } from "node:http";
import { extname, join, resolve, sep } from "node:path";

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".woff2": "font/woff2",
  ".map": "application/json",
};

function isFile(path: string): boolean {
  try {
    return statSync(path).isFile();
  } catch {
    return false;
  }
}

export type StaticResult = "sent" | "not-found" | "not-built";

/**
 * Sends the file `relative` (already percent-decoded, "/"-separated) from `root`. A path under
 * "assets/" that names no file is "not-found" (nothing sent): the page's files are all there, so
 * answering the page instead would hand a script or stylesheet tag an HTML document. Any other
 * path that names no file inside `root` gets index.html; "not-built" when there is none.
 */
export function sendStatic(root: string, relative: string, res: ServerResponse, headOnly: boolean): StaticResult {
  const base = resolve(root);
  const candidate = resolve(base, `.${relative.startsWith("/") ? "" : "/"}${relative}`);
  const inside = candidate === base || candidate.startsWith(base + sep);
  const found = inside && isFile(candidate);
  if (!found && inside && candidate.startsWith(join(base, "assets") + sep)) return "not-found";
  const file = found ? candidate : join(base, "index.html");
  if (!isFile(file)) return "not-built";
  res.writeHead(200, {
    "content-type": TYPES[extname(file)] ?? "application/octet-stream",
    "cache-control": file.endsWith("index.html") ? "no-cache" : "public, max-age=3600",
    "x-content-type-options": "nosniff",
  });
  if (headOnly) res.end();
  // A file that cannot be read ends this answer only.
  else
    createReadStream(file)
      .on("error", () => res.destroy())
      .pipe(res);
  return "sent";
}
