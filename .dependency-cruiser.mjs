// The kiosk's module graph: no module reaches itself again through its imports, whether the
// circle stays inside one feature or runs between features. Type-only imports and lazily loaded
// parts (`import()`) count as well: a circle through them still ties the modules together.
import { fileURLToPath } from "node:url";

/** @type {import("dependency-cruiser").IConfiguration} */
export default {
  forbidden: [
    {
      name: "no-circular",
      severity: "error",
      comment: "A module reaches itself again through its imports. Move what both sides need to a module of its own.",
      from: { path: "^apps/kiosk/src/" },
      to: { circular: true },
    },
  ],
  options: {
    doNotFollow: { path: "node_modules" },
    exclude: { path: "(^|/)node_modules/" },
    includeOnly: "^apps/kiosk/src/",
    tsPreCompilationDeps: true,
    // An absolute name: TypeScript finds no files from a relative one.
    tsConfig: { fileName: fileURLToPath(new URL("apps/kiosk/tsconfig.app.json", import.meta.url)) },
    enhancedResolveOptions: {
      exportsFields: ["exports"],
      conditionNames: ["import", "require", "node", "default", "types"],
      extensions: [".ts", ".tsx", ".js", ".mjs", ".cjs", ".d.ts"],
    },
  },
};
