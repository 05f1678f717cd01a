// Serves the built front end under "/f/<id>/": a file by its path, a missing file under assets/
// as not found, and any other path (a page of the app) as index.html. Text files go compressed
// when the browser accepts Brotli or gzip.
import { createReadStream, statSync } from "node:fs";
import type { IncomingMessage, ServerResponse } from "node:http";
import { extname, join, resolve, sep } from "node:path";

import { chooseEncoding, CompressedFiles, isCompressible } from "./compressedFiles";
import { errorBody, sendJson } from "./httpJson";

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

function fileSize(path: string): number | null {
  try {
    const info = statSync(path);
    return info.isFile() ? info.size : null;
  } catch {
    return null;
  }
}

const isFile = (path: string) => fileSize(path) !== null;

const compressed = new CompressedFiles();

export type StaticResult = "sent" | "not-found" | "not-built";

/**
 * Sends the file `relative` (already percent-decoded, "/"-separated) from `root`. A path under
 * "assets/" that names no file is "not-found" (nothing sent): the page's files are all there, so
 * answering the page instead would hand a script or stylesheet tag an HTML document. Any other
 * path that names no file inside `root` gets index.html; "not-built" when there is none. A text
 * file goes compressed when `acceptEncoding` (the request's header) allows Brotli or gzip.
 */
export function sendStatic(
  root: string,
  relative: string,
  res: ServerResponse,
  headOnly: boolean,
  acceptEncoding?: string | string[],
): StaticResult {
  const base = resolve(root);
  const candidate = resolve(base, `.${relative.startsWith("/") ? "" : "/"}${relative}`);
  const inside = candidate === base || candidate.startsWith(base + sep);
  const found = inside && isFile(candidate);
  if (!found && inside && candidate.startsWith(join(base, "assets") + sep)) return "not-found";
  const file = found ? candidate : join(base, "index.html");
  const size = fileSize(file);
  if (size === null) return "not-built";
  const compressible = isCompressible(extname(file), size);
  const headers: Record<string, string> = {
    "content-type": TYPES[extname(file)] ?? "application/octet-stream",
    "cache-control": file.endsWith("index.html") ? "no-cache" : "public, max-age=3600",
    "x-content-type-options": "nosniff",
    ...(compressible ? { vary: "Accept-Encoding" } : {}),
  };
  const encoding = compressible ? chooseEncoding(acceptEncoding) : null;
  if (encoding !== null) {
    compressed.get(file, encoding).then(
      (body) => {
        res.writeHead(200, { ...headers, "content-encoding": encoding });
        res.end(headOnly ? undefined : body);
      },
      // Not compressed after all: the file goes as it is.
      () => sendPlain(file, headers, res, headOnly),
    );
    return "sent";
  }
  sendPlain(file, headers, res, headOnly);
  return "sent";
}

function sendPlain(file: string, headers: Record<string, string>, res: ServerResponse, headOnly: boolean): void {
  res.writeHead(200, headers);
  if (headOnly) res.end();
  // A file that cannot be read ends this answer only.
  else
    createReadStream(file)
      .on("error", () => res.destroy())
      .pipe(res);
}

/**
 * Answers a GET or HEAD of the front end's pages under "/f/<id>/" from `root`, and sends "/" to the
 * demo's page; true when it answered. "/f/<id>" without the closing slash is redirected to it.
 */
export function answerPage(root: string, req: IncomingMessage, res: ServerResponse, url: URL): boolean {
  const path = url.pathname;
  const pageMatch = /^\/f\/([^/]+)(\/.*)?$/.exec(path);
  if (pageMatch && (req.method === "GET" || req.method === "HEAD")) {
    if (pageMatch[2] === undefined) {
      res.writeHead(301, { location: `/f/${pageMatch[1]}/${url.search}` });
      res.end();
      return true;
    }
    let relative: string;
    try {
      relative = decodeURIComponent(pageMatch[2]);
    } catch {
      sendJson(res, 400, errorBody("BAD_PATH", "Der Pfad ist ungültig."));
      return true;
    }
    const sent = sendStatic(root, relative, res, req.method === "HEAD", req.headers["accept-encoding"]);
    if (sent === "not-found") sendJson(res, 404, errorBody("NOT_FOUND", "Diese Datei gibt es nicht."));
    else if (sent === "not-built") sendJson(res, 404, errorBody("NOT_FOUND", "Das Frontend ist nicht gebaut."));
    return true;
  }
  if (path === "/" && req.method === "GET") {
    res.writeHead(302, { location: "/f/demo/" });
    res.end();
    return true;
  }
  return false;
}
