import { act, cleanup, render } from "@testing-library/react";
import { MemoryRouter, type NavigateFunction, Route, Routes, useNavigate } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";

import { REMEMBERED_POSITIONS, rememberedPositions, ScrollPositions } from "../../src/app/ScrollPositions";

afterEach(cleanup);

/** The app's scroll handling under a memory router, with a way to navigate and to scroll. */
function showPages() {
  let navigate: NavigateFunction = () => undefined;
  const Navigator = () => {
    navigate = useNavigate();
    return null;
  };
  const scrollTo = vi.spyOn(window, "scrollTo").mockImplementation(() => undefined);
  const setTop = (top: number) => Object.defineProperty(window, "scrollY", { value: top, configurable: true });
  // A short page: the browser moves the window up to fit it as soon as it is drawn.
  const ShortPage = () => {
    setTop(0);
    return <p>kurz</p>;
  };
  render(
    <MemoryRouter initialEntries={["/"]}>
      <Navigator />
      <Routes>
        <Route path="/short" element={<ShortPage />} />
        <Route path="*" element={<p>lang</p>} />
      </Routes>
      <ScrollPositions />
    </MemoryRouter>,
  );
  const scrollBy = (top: number) => {
    setTop(top);
    window.dispatchEvent(new Event("scroll"));
  };
  const go = (to: string | number) =>
    act(() => {
      void navigate(to as string);
    });
  const lastScroll = () => scrollTo.mock.calls.at(-1);
  return { go, scrollBy, lastScroll };
}

describe("scroll positions between pages", () => {
  it("starts a new page at its top and returns to where a page was left on the way back", () => {
    const { go, scrollBy, lastScroll } = showPages();
    scrollBy(640);
    go("/calendar");
    expect(lastScroll()).toEqual([0, 0]);
    scrollBy(120);
    go("/profile/anna");
    expect(lastScroll()).toEqual([0, 0]);
    go(-1);
    expect(lastScroll()).toEqual([0, 120]);
    go(-1);
    expect(lastScroll()).toEqual([0, 640]);
  });

  it("keeps where a page was left when the next page is too short for it", () => {
    const { go, scrollBy, lastScroll } = showPages();
    scrollBy(900);
    go("/short");
    go(-1);
    expect(lastScroll()).toEqual([0, 900]);
  });

  it("leaves a link to a part of the page to scroll there itself", () => {
    const { go, lastScroll, scrollBy } = showPages();
    scrollBy(300);
    go("/profile/anna");
    const before = lastScroll();
    go("/profile/anna#profile-widget-w1");
    expect(lastScroll()).toBe(before);
  });

  it("remembers only the last pages, however long the screen runs", () => {
    const { go, scrollBy } = showPages();
    for (let i = 0; i < REMEMBERED_POSITIONS * 3; i++) {
      scrollBy(i);
      go(`/profile/p${i}`);
    }
    expect(rememberedPositions().size).toBe(REMEMBERED_POSITIONS);
  });
});
