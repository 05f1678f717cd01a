import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

import { baseBeforeAssets } from "./vite/baseBeforeAssets";

export default defineConfig({
  base: "./",
  plugins: [react(), tailwindcss(), baseBeforeAssets()],
  server: { watch: { ignored: ["**/shell/**"] } },
  build: { outDir: "dist", emptyOutDir: true },
});
