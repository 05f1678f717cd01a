// Bundles the stand-in (and with --tests its tests) into plain CommonJS for Node.
import { readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { build } from "esbuild";

const here = dirname(fileURLToPath(import.meta.url));
const common = {
  bundle: true,
  platform: "node",
  target: "node20",
  format: "cjs",
  sourcemap: true,
  logLevel: "warning",
};

if (process.argv.includes("--tests")) {
  const tests = readdirSync(join(here, "tests")).filter((f) => f.endsWith(".test.ts"));
  await build({
    ...common,
    entryPoints: tests.map((f) => join(here, "tests", f)),
    outdir: join(here, "dist-tests"),
  });
} else {
  await build({ ...common, entryPoints: [join(here, "src", "main.ts")], outfile: join(here, "dist", "main.js") });
}
