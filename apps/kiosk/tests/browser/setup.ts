// Shared by every browser test: a test fails when a page logged a console error or threw.
import { afterEach, expect } from "vitest";

import { takeConsoleErrors } from "./harness.mjs";

afterEach(() => {
  expect(takeConsoleErrors(), "console errors of the test's pages").toEqual([]);
});
