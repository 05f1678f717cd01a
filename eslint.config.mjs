// Lint rules for the web front end, the stand-in core and the shared records.
import { readdirSync } from "node:fs";

import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import simpleImportSort from "eslint-plugin-simple-import-sort";
import globals from "globals";
import tseslint from "typescript-eslint";

/**
 * Records are written with zod's functional form only ("zod/mini"): the chained form ("zod") brings
 * its whole library, JSON Schema output included, into the kiosk's first download.
 */
const ZOD_MINI_ONLY = { name: "zod", message: 'Import "zod/mini": the records use zod\'s functional form.' };

export default tseslint.config(
  {
    ignores: [
      "**/node_modules/**",
      "**/dist/**",
      "**/dist-tests/**",
      "build/**",
      "build-*/**",
      "demo/**",
      "apps/kiosk/shell/**",
      "services/**",
      "libs/**",
    ],
  },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx,mts,mjs,js}"],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { "simple-import-sort": simpleImportSort },
    rules: {
      "simple-import-sort/imports": "error",
      "simple-import-sort/exports": "error",
      "@typescript-eslint/consistent-type-imports": ["error", { fixStyle: "inline-type-imports" }],
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      eqeqeq: ["error", "always"],
      "no-restricted-imports": ["error", { paths: [ZOD_MINI_ONLY] }],
    },
  },
  {
    files: ["apps/kiosk/**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    rules: reactHooks.configs.recommended.rules,
  },
  // The kiosk's layers: app -> features -> api/ui/lib -> contracts. A folder imports only the
  // folders below it (features also import each other); nothing imports app.
  kioskLayer("ui", ["app", "features", "api"], { contracts: false }),
  kioskLayer("lib", ["app", "features", "api", "ui"]),
  kioskLayer("api", ["app", "features", "ui"]),
  kioskLayer("features", ["app"]),
  ...featureEntries(),
  // A page shows a failure through coreErrorText (src/api/errors.ts), never the error's own
  // message: that is the browser's English, a record check's field list or a bare status code.
  {
    files: ["apps/kiosk/src/{app,features}/**/*.tsx"],
    rules: {
      "no-restricted-syntax": [
        "error",
        ...[
          "[object.name=/^(e|err|error|failure|reason)$|Error$/]",
          "[object.property.name=/^(error|failure)$|Error$/]",
        ].map((object) => ({
          selector: `JSXExpressionContainer MemberExpression[property.name="message"]${object}`,
          message: "Show a failure with coreErrorText(error, fallback), not its raw message.",
        })),
      ],
    },
  },
);

/**
 * A feature reaches another feature only through that feature's index.ts, never into its files:
 * one block per feature and folder depth, as the way up to src/features depends on the depth.
 * Tests may reach into any feature. A lazily loaded part of another feature (`import()`) is
 * reached the same way: that feature's index.ts hands out a function that loads it.
 */
function featureEntries() {
  const features = readdirSync(new URL("apps/kiosk/src/features/", import.meta.url), { withFileTypes: true })
    .filter((entry) => entry.isDirectory())
    .map((entry) => entry.name);
  const blocks = [];
  for (const feature of features) {
    for (let depth = 1; depth <= 4; depth += 1) {
      const up = "\\.\\./".repeat(depth);
      const others = features.filter((other) => other !== feature).join("|");
      blocks.push({
        files: [`apps/kiosk/src/features/${feature}/${"*/".repeat(depth - 1)}*.{ts,tsx}`],
        rules: boundaryRules([
          ...layerPatterns("features", ["app"]),
          {
            regex: `^${up}(${others})/.+`,
            message: "Another feature is reached through its index.ts only.",
          },
        ]),
      });
    }
  }
  return blocks;
}

/** The import patterns that keep `src/<folder>` off the sibling folders `banned`. */
function layerPatterns(folder, banned) {
  return [
    {
      regex: `^(\\.\\./)+(${banned.join("|")})(/|$)`,
      message: `src/${folder} must not import from src/${banned.join(", src/")}.`,
    },
  ];
}

/** Forbids the kiosk folder `src/<folder>` to import the sibling folders `banned` (and, unless allowed, the contracts). */
function kioskLayer(folder, banned, { contracts = true } = {}) {
  const patterns = layerPatterns(folder, banned);
  if (!contracts) patterns.push({ regex: "^@pellora/", message: `src/${folder} imports nothing of ours but src/lib.` });
  return {
    files: [`apps/kiosk/src/${folder}/**/*.{ts,tsx}`],
    rules: boundaryRules(patterns),
  };
}

/**
 * Bans the import paths `patterns` match, in `import` and `export ... from` (no-restricted-imports)
 * and in a lazily loaded `import("...")` (no-restricted-syntax on the import expression).
 */
function boundaryRules(patterns) {
  return {
    "no-restricted-imports": ["error", { paths: [ZOD_MINI_ONLY], patterns }],
    "no-restricted-syntax": [
      "error",
      ...patterns.map(({ regex, message }) => ({
        // A selector's regular expression ends at its first "/": "/" is written "\x2F" inside.
        selector: `ImportExpression[source.value=/${regex.replaceAll("/", "\\x2F")}/]`,
        message,
      })),
    ],
  };
}
