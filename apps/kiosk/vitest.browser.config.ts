import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    environment: "node",
    include: ["tests/browser/**/*.test.ts"],
    setupFiles: ["tests/browser/setup.ts"],
    // The app, the stand-in and Chromium run for real beside other work (a load of 20 on 8
    // cores is usual on a shared machine): every test waits for the state it needs, and the
    // limits only catch a test that hangs. A passing test never waits for them.
    testTimeout: 240_000,
    hookTimeout: 240_000,
    fileParallelism: false,
    expect: { poll: { timeout: 30_000 } },
  },
});
