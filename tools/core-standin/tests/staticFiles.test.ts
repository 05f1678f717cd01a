import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { request as httpRequest } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { brotliDecompressSync, gunzipSync } from "node:zlib";

import { chooseEncoding } from "../src/compressedFiles";
import type { RunningStandin } from "../src/server";
import { startTestStandin } from "./helpers";

describe("Accept-Encoding", () => {
  const cases: [string | undefined, "br" | "gzip" | null][] = [
    [undefined, null],
    ["", null],
    ["identity", null],
    ["gzip, deflate, br", "br"],
    ["gzip", "gzip"],
    ["br;q=0, gzip;q=0.5", "gzip"],
    ["BR ; Q=0.8", "br"],
    ["gzip;q=0, br;q=0", null],
    ["*", "br"],
    ["*;q=0, gzip", "gzip"],
    ["deflate", null],
  ];
  for (const [header, expected] of cases) {
    it(`${JSON.stringify(header)} -> ${expected}`, () => assert.equal(chooseEncoding(header), expected));
  }
});

describe("front-end files compressed", () => {
  let core: RunningStandin;
  let dir: string;
  // Large enough to be worth compressing; the small one and the picture are sent as they are.
  const script = `export const words = ${JSON.stringify(Array.from({ length: 400 }, (_, i) => `wort-${i}`))};\n`;
  const page = `<!doctype html><title>app</title>${"<p>Pellora</p>".repeat(100)}`;

  before(async () => {
    dir = mkdtempSync(join(tmpdir(), "standin-compressed-"));
    mkdirSync(join(dir, "assets"));
    writeFileSync(join(dir, "index.html"), page);
    writeFileSync(join(dir, "assets", "app.js"), script);
    writeFileSync(join(dir, "assets", "tiny.js"), "console.log(1)");
    writeFileSync(join(dir, "assets", "logo.png"), Buffer.alloc(4096, 7));
    core = await startTestStandin({ staticDir: dir });
  });
  after(async () => {
    await core.close();
    rmSync(dir, { recursive: true, force: true });
  });

  /** A GET (or HEAD) with the given Accept-Encoding; the body as received, not decoded. */
  const get = (path: string, acceptEncoding: string | null, method = "GET") =>
    new Promise<{ status: number; headers: Record<string, string | string[] | undefined>; body: Buffer }>(
      (resolve, reject) => {
        const req = httpRequest(
          {
            host: "127.0.0.1",
            port: core.port,
            path,
            method,
            headers: acceptEncoding === null ? {} : { "accept-encoding": acceptEncoding },
          },
          (res) => {
            const chunks: Buffer[] = [];
            res.on("data", (c: Buffer) => chunks.push(c));
            res.on("end", () =>
              resolve({ status: res.statusCode ?? 0, headers: res.headers, body: Buffer.concat(chunks) }),
            );
          },
        );
        req.on("error", reject);
        req.end();
      },
    );

  const decoders = { br: brotliDecompressSync, gzip: gunzipSync } as const;

  const cases: [path: string, acceptEncoding: string | null, encoding: "br" | "gzip" | null, content: () => string][] =
    [
      ["/f/demo/assets/app.js", "gzip, deflate, br", "br", () => script],
      ["/f/demo/assets/app.js", "gzip", "gzip", () => script],
      ["/f/demo/assets/app.js", null, null, () => script],
      ["/f/demo/parents/tasks", "br", "br", () => page],
      ["/f/demo/assets/tiny.js", "br", null, () => "console.log(1)"],
    ];
  for (const [path, acceptEncoding, encoding, content] of cases) {
    it(`${path} with ${acceptEncoding ?? "no Accept-Encoding"} goes ${encoding ?? "as it is"}`, async () => {
      const res = await get(path, acceptEncoding);
      assert.equal(res.status, 200);
      assert.equal(res.headers["content-encoding"], encoding ?? undefined);
      const text = encoding === null ? res.body.toString() : decoders[encoding](res.body).toString();
      assert.equal(text, content());
      if (encoding !== null) assert.ok(res.body.length < Buffer.byteLength(content()) / 2, "smaller");
    });
  }

  it("sends a picture as it is, and a compressed file's headers without a body for HEAD", async () => {
    const png = await get("/f/demo/assets/logo.png", "br");
    assert.equal(png.headers["content-encoding"], undefined);
    assert.equal(png.body.length, 4096);
    const head = await get("/f/demo/assets/app.js", "br", "HEAD");
    assert.equal(head.headers["content-encoding"], "br");
    assert.equal(head.headers.vary, "Accept-Encoding");
    assert.equal(head.body.length, 0);
  });

  it("compresses a file anew after it changed", async () => {
    const first = await get("/f/demo/assets/app.js", "br");
    assert.equal(brotliDecompressSync(first.body).toString(), script);
    const changed = script.replace("wort-0", "satz-0");
    writeFileSync(join(dir, "assets", "app.js"), changed);
    // A later change time, even where the file system's clock is coarse.
    const later = new Date(Date.now() + 5000);
    utimesSync(join(dir, "assets", "app.js"), later, later);
    const second = await get("/f/demo/assets/app.js", "br");
    assert.equal(brotliDecompressSync(second.body).toString(), changed);
    writeFileSync(join(dir, "assets", "app.js"), script);
  });
});
