import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

export default defineConfig({
  plugins: [react()],
  test: {
    environment: "jsdom",
    include: ["tests/unit/**/*.test.{ts,tsx}"],
    exclude: ["shell/**", "node_modules/**"],
    restoreMocks: true,
    setupFiles: ["tests/unit/setup.ts"],
    // The tests share the machine with builds: a render that takes a few seconds there is slow, not
    // wrong. Timing targets are checked by the benchmarks, not here.
    testTimeout: 30_000,
  },
});
