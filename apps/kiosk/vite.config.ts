import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

export default defineConfig({
  base: "./",
  plugins: [react(), tailwindcss()],
  server: { watch: { ignored: ["**/shell/**"] } },
  build: { outDir: "dist", emptyOutDir: true },
});
