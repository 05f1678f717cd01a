// Where the window stands on each page: a new page starts at its top, going back or forward
// returns to where that page was left. Only the last pages are remembered, so a screen that
// runs for weeks keeps a list of fixed length.
import { useLayoutEffect } from "react";
import { useLocation, useNavigationType } from "react-router";

/** How many history entries keep their position. */
export const REMEMBERED_POSITIONS = 50;

const positions = new Map<string, number>();

function remember(key: string, top: number) {
  positions.delete(key);
  positions.set(key, top);
  while (positions.size > REMEMBERED_POSITIONS) positions.delete(positions.keys().next().value!);
}

/** The positions kept, oldest first (for tests). */
export function rememberedPositions(): ReadonlyMap<string, number> {
  return positions;
}

export function ScrollPositions() {
  const { key, hash } = useLocation();
  const navigationType = useNavigationType();
  useLayoutEffect(() => {
    // A link to a part of the page (the board's widget bar) scrolls there itself.
    if (hash === "") window.scrollTo(0, navigationType === "POP" ? (positions.get(key) ?? 0) : 0);
    // The position as the family left it: read while scrolling, since by the time the next page
    // is drawn the window may already have moved to fit it.
    let top = window.scrollY;
    const onScroll = () => {
      top = window.scrollY;
    };
    window.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      window.removeEventListener("scroll", onScroll);
      remember(key, top);
    };
  }, [key, hash, navigationType]);
  return null;
}
