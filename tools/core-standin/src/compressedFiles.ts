// The front end's text files compressed for the browser: Brotli or gzip by the request's
// Accept-Encoding, made once per file (and again when the file changes) and kept in memory.
import { readFile, stat } from "node:fs/promises";
import { promisify } from "node:util";
import { brotliCompress, constants, gzip } from "node:zlib";

export type ContentEncoding = "br" | "gzip";

const brotli = promisify(brotliCompress);
const gzipAsync = promisify(gzip);

/** Types worth compressing: text. Pictures and fonts are compressed already. */
const COMPRESSIBLE = new Set([".html", ".js", ".mjs", ".css", ".json", ".svg", ".map"]);
/** Below this a compressed answer saves less than its headers cost. */
const MIN_BYTES = 1024;
/** Quick enough for a file asked for the first time (the index chunk in a few hundred ms), within ~10 % of the best. */
const BROTLI_QUALITY = 6;

/**
 * The encoding to answer with for an Accept-Encoding header: "br" before "gzip", each only when
 * listed (or "*") with a weight above 0; null for none (the file goes as it is).
 */
export function chooseEncoding(header: string | string[] | undefined): ContentEncoding | null {
  const text = Array.isArray(header) ? header.join(",") : (header ?? "");
  const weights = new Map<string, number>();
  for (const part of text.split(",")) {
    const [name, ...params] = part.split(";").map((s) => s.trim().toLowerCase());
    if (!name) continue;
    const q = params.find((p) => p.startsWith("q="));
    const weight = q === undefined ? 1 : Number(q.slice(2));
    weights.set(name, Number.isFinite(weight) ? weight : 0);
  }
  const accepts = (name: string) => (weights.get(name) ?? weights.get("*") ?? 0) > 0;
  if (accepts("br")) return "br";
  if (accepts("gzip")) return "gzip";
  return null;
}

export function isCompressible(extension: string, size: number): boolean {
  return COMPRESSIBLE.has(extension) && size >= MIN_BYTES;
}

interface Entry {
  /** The file's size and change time when it was compressed. */
  version: string;
  body: Promise<Buffer>;
}

/** Compressed copies by file and encoding; a file that changed is compressed anew. */
export class CompressedFiles {
  private readonly entries = new Map<string, Entry>();

  /** The file `path` compressed with `encoding`; rejects when it cannot be read. */
  async get(path: string, encoding: ContentEncoding): Promise<Buffer> {
    const info = await stat(path);
    const version = `${info.size}:${info.mtimeMs}`;
    const key = `${encoding}:${path}`;
    const known = this.entries.get(key);
    if (known && known.version === version) return known.body;
    const body = readFile(path).then((raw) =>
      encoding === "br"
        ? brotli(raw, {
            params: {
              [constants.BROTLI_PARAM_QUALITY]: BROTLI_QUALITY,
              [constants.BROTLI_PARAM_SIZE_HINT]: raw.length,
            },
          })
        : gzipAsync(raw, { level: 9 }),
    );
    this.entries.set(key, { version, body });
    // A failure is not kept: the next request tries again.
    body.catch(() => {
      if (this.entries.get(key)?.body === body) this.entries.delete(key);
    });
    return body;
  }
}
