// Serves the built front end under "/f/<id>/"; a path that names no file gets index.html.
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

/**
 * Sends the file `relative` (already percent-decoded, "/"-separated) from `root`, or
 * index.html when it names no file inside `root`. Returns false when there is no index.html.
 */
export function sendStatic(root: string, relative: string, res: ServerResponse, headOnly: boolean): boolean {
  const base = resolve(root);
  const candidate = resolve(base, `.${relative.startsWith("/") ? "" : "/"}${relative}`);
  const inside = candidate === base || candidate.startsWith(base + sep);
  const file = inside && isFile(candidate) ? candidate : join(base, "index.html");
  if (!isFile(file)) return false;
  res.writeHead(200, {
    "content-type": TYPES[extname(file)] ?? "application/octet-stream",
    "cache-control": file.endsWith("index.html") ? "no-cache" : "public, max-age=3600",
    "x-content-type-options": "nosniff",
  });
  if (headOnly) res.end();
  else createReadStream(file).pipe(res);
  return true;
}
