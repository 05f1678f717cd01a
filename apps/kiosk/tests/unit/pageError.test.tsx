import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { Suspense } from "react";
import { createMemoryRouter, RouterProvider } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";

import { PelloraApiError } from "../../src/api/errors";
import { isPartLoadFailure, PageErrorBoundary, pageErrorText } from "../../src/app/PageError";
import { lazyPart } from "../../src/lib/lazyPart";

afterEach(cleanup);

const chunkFailure = () =>
  new TypeError("Failed to fetch dynamically imported module: http://127.0.0.1:1/assets/Page-x.js");

function showPart(Part: React.ComponentType) {
  const router = createMemoryRouter(
    [
      {
        path: "/part",
        element: (
          <PageErrorBoundary>
            <Suspense fallback={<p>lädt</p>}>
              <Part />
            </Suspense>
          </PageErrorBoundary>
        ),
      },
      { path: "/", element: <p>Startseite</p> },
    ],
    { initialEntries: ["/part"] },
  );
  render(
    <QueryClientProvider client={new QueryClient()}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return router;
}

describe("a page part that fails", () => {
  it("whose code does not arrive shows the German card; 'Erneut versuchen' loads it again", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const load = vi
      .fn<() => Promise<{ default: React.ComponentType }>>()
      .mockRejectedValueOnce(chunkFailure())
      .mockResolvedValue({ default: () => <p>Teil geladen</p> });
    showPart(lazyPart(load));
    expect(await screen.findByText("Dieser Teil konnte nicht geladen werden.")).toBeTruthy();
    expect(screen.getByText(/Der Core ist nicht erreichbar/)).toBeTruthy();
    expect(document.body.textContent).not.toMatch(/Unexpected Application Error|dynamically imported/);
    fireEvent.click(screen.getByRole("button", { name: "Erneut versuchen" }));
    expect(await screen.findByText("Teil geladen")).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(2);
  });

  it("that throws offers the way to the family home", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const Broken = () => {
      throw new Error("kaputt");
    };
    const router = showPart(Broken);
    fireEvent.click(await screen.findByRole("link", { name: "Zur Familienstartseite" }));
    expect(await screen.findByText("Startseite")).toBeTruthy();
    expect(router.state.location.pathname).toBe("/");
  });
});

describe("texts of failures", () => {
  it.each([
    [chunkFailure(), true, "Der Core ist nicht erreichbar. Bitte die Verbindung prüfen und erneut versuchen."],
    [
      new TypeError("Failed to fetch"),
      false,
      "Der Core ist nicht erreichbar. Bitte die Verbindung prüfen und erneut versuchen.",
    ],
    [new Error("kaputt"), false, "Beim Anzeigen ist ein Fehler aufgetreten."],
    [new PelloraApiError("Diese Person gibt es nicht.", 404, "NOT_FOUND", null), false, "Diese Person gibt es nicht."],
    [new PelloraApiError("PELLORA_API_500", 500, "HTTP_500", null), false, "Beim Anzeigen ist ein Fehler aufgetreten."],
  ])("%s", (error, partLoad, text) => {
    expect(isPartLoadFailure(error)).toBe(partLoad);
    expect(pageErrorText(error)).toBe(text);
  });
});
