import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    environment: "node",
    include: ["tests/browser/**/*.test.ts"],
    setupFiles: ["tests/browser/setup.ts"],
    testTimeout: 60_000,
    hookTimeout: 120_000,
    fileParallelism: false,
    // The app and the stand-in run for real beside other work: a poll gets time to settle.
    expect: { poll: { timeout: 10_000 } },
  },
});
