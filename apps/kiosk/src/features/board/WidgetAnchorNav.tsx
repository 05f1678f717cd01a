import type { Widget } from "@pellora/contracts";
import { House } from "lucide-react";
import { useEffect, useRef } from "react";

import { mergeClasses } from "../../ui";
import { useNavDockStore } from "../auth";
/** The element id of a widget's place on the board, the anchor bar's target. */
export const widgetAnchorId = (widgetId: string) => `profile-widget-${widgetId}`;

function byRowThenAge(a: Widget, b: Widget): number {
  if (a.position.y !== b.position.y) return a.position.y - b.position.y;
  return a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0;
}

const LINK =
  "inline-flex min-h-11 shrink-0 cursor-pointer items-center gap-2 rounded-full border border-slate-200 bg-white px-4 " +
  "text-base font-semibold whitespace-nowrap text-slate-700 no-underline shadow-sm transition hover:bg-slate-100 " +
  "focus-visible:outline-2 focus-visible:outline-sky-600";

/** A bar of links to the board's enabled widgets that sticks to the top of the view. */
export function WidgetAnchorNav({ widgets, showHome = false }: { widgets: readonly Widget[]; showHome?: boolean }) {
  const links = widgets.filter((w) => w.enabled).sort(byRowThenAge);
  const sentinel = useRef<HTMLDivElement>(null);
  const navDocked = useNavDockStore((s) => s.navDocked);
  const setNavDocked = useNavDockStore((s) => s.setNavDocked);
  const shown = links.length > 0 || showHome;

  useEffect(() => {
    const marker = sentinel.current;
    if (!shown || !marker || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(([entry]) => setNavDocked(!entry!.isIntersecting), {
      rootMargin: "-12px 0px 0px 0px",
    });
    observer.observe(marker);
    return () => {
      observer.disconnect();
      setNavDocked(false);
    };
  }, [shown, setNavDocked]);

  if (!shown) return null;

  const jumpTo = (id: string) => {
    document.getElementById(id)?.scrollIntoView({ behavior: "smooth", block: "start" });
    history.replaceState(history.state, "", `#${id}`);
  };

  return (
    <>
      <div ref={sentinel} data-testid="widget-anchor-nav-sentinel" aria-hidden="true" className="h-px" />
      <nav
        aria-label="Widget-Navigation"
        data-nav-docked={navDocked ? "true" : "false"}
        className={mergeClasses(
          "sticky top-0 z-20 -mx-1 flex gap-2 overflow-x-auto bg-slate-50/90 px-1 py-2 backdrop-blur",
          navDocked && "pr-40",
        )}
      >
        {showHome && (
          <button
            type="button"
            title="Nach oben"
            aria-label="Nach oben"
            className={LINK}
            onClick={() => {
              window.scrollTo({ top: 0, behavior: "smooth" });
              history.replaceState(history.state, "", location.pathname);
            }}
          >
            <House aria-hidden="true" className="size-5" />
          </button>
        )}
        {links.map((widget) => {
          const id = widgetAnchorId(widget.id);
          return (
            <a
              key={widget.id}
              href={`#${id}`}
              className={LINK}
              onClick={(event) => {
                event.preventDefault();
                jumpTo(id);
              }}
            >
              {widget.title}
            </a>
          );
        })}
      </nav>
    </>
  );
}
