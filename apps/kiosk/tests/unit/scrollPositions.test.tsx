import { act, cleanup, render } from "@testing-library/react";
import { MemoryRouter, type NavigateFunction, useNavigate } from "react-router";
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
  render(
    <MemoryRouter initialEntries={["/"]}>
      <Navigator />
      <ScrollPositions />
    </MemoryRouter>,
  );
  const scrollBy = (top: number) => Object.defineProperty(window, "scrollY", { value: top, configurable: true });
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
