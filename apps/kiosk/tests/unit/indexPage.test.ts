// The page every route is served from: what its head tells the browser before any script runs.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { describe, expect, it } from "vitest";

const page = new DOMParser().parseFromString(
  readFileSync(join(dirname(fileURLToPath(import.meta.url)), "../../index.html"), "utf8"),
  "text/html",
);
const content = (selector: string) => page.querySelector(selector)?.getAttribute("content");

describe("index.html", () => {
  it.each([
    ["language", page.documentElement.lang, "de"],
    ["character set", page.querySelector("meta[charset]")?.getAttribute("charset"), "UTF-8"],
    ["viewport", content('meta[name="viewport"]'), "width=device-width, initial-scale=1.0"],
    ["theme colour", content('meta[name="theme-color"]'), "#f8fafc"],
    ["title", page.title, "Pellora"],
    ["body", page.body.firstElementChild?.outerHTML, '<div id="root"></div>'],
  ])("%s", (_name, value, expected) => {
    expect(value).toBe(expected);
  });
});
