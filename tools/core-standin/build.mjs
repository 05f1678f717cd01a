// Bundles the stand-in (and with --tests its tests) into plain CommonJS for Node.
import { build } from "esbuild";
import { readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
// The records come from the front end; take zod from there too, so there is one copy.
const kioskModules = join(here, "..", "..", "apps", "kiosk", "node_modules");
const common = {
  nodePaths: [kioskModules],
  bundle: true, platform: "node", target: "node20", format: "cjs", sourcemap: true, logLevel: "warning" };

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
