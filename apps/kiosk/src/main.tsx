// Page entry: find the core's address, then mount the application.
import "@fontsource-variable/inter";
import "./index.css";

import { createRoot } from "react-dom/client";

import { App } from "./app/App";
import { initRuntimeConfig } from "./app/startup";

async function start(): Promise<void> {
  await initRuntimeConfig({ window, fetchImpl: (input, init) => globalThis.fetch(input, init) });
  const root = document.getElementById("root");
  if (!root) throw new Error("page has no #root element");
  createRoot(root).render(<App />);
}

void start();
