import { ChevronDown } from "lucide-react";
import { type ComponentPropsWithRef, type ReactNode, useCallback, useId, useRef, useState } from "react";

import { mergeClasses } from "./mergeClasses";

export type AccordionItemProps = Omit<ComponentPropsWithRef<"section">, "title"> & {
  title: ReactNode;
  open: boolean;
  onToggle: () => void;
  contentClassName?: string;
};

/** One section of an accordion: a header button that opens and closes its content. */
export function AccordionItem({
  title,
  open,
  onToggle,
  contentClassName,
  className,
  children,
  ...rest
}: AccordionItemProps) {
  const contentId = useId();
  return (
    <section
      className={mergeClasses("overflow-hidden rounded-lg border border-slate-200 bg-white text-slate-950", className)}
      {...rest}
    >
      <h3 className="m-0">
        <button
          type="button"
          aria-expanded={open}
          aria-controls={open ? contentId : undefined}
          onClick={onToggle}
          className="flex min-h-14 w-full cursor-pointer items-center justify-between gap-4 px-4 py-3 text-left text-xl font-bold transition hover:bg-slate-50 focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-sky-600"
        >
          <span className="min-w-0">{title}</span>
          <ChevronDown
            aria-hidden="true"
            className={mergeClasses("size-5 shrink-0 text-slate-500 transition-transform", open && "rotate-180")}
          />
        </button>
      </h3>
      {open && (
        <div id={contentId} className={mergeClasses("border-t border-slate-200 p-4", contentClassName)}>
          {children}
        </div>
      )}
    </section>
  );
}

export type AccordionEntry = { id: string; title: ReactNode; content: ReactNode };

export type AccordionProps = Omit<ComponentPropsWithRef<"div">, "children"> & {
  items: readonly AccordionEntry[];
  allowMultipleOpen?: boolean;
  defaultOpenItemIds?: readonly string[];
  scrollOnOpen?: boolean;
  scrollBehavior?: ScrollBehavior;
  itemClassName?: string;
  contentClassName?: string;
};

/**
 * Sections that open and close. Unless several may be open, opening one closes the others.
 * An opened section is scrolled to the top of its scrolling area on the next frame.
 */
export function Accordion({
  items,
  allowMultipleOpen = false,
  defaultOpenItemIds = [],
  scrollOnOpen = true,
  scrollBehavior = "smooth",
  className,
  itemClassName,
  contentClassName,
  ...rest
}: AccordionProps) {
  const [openIds, setOpenIds] = useState<ReadonlySet<string>>(() => new Set(defaultOpenItemIds));
  const sections = useRef(new Map<string, HTMLElement>());

  const toggle = useCallback(
    (id: string) => {
      const opening = !openIds.has(id);
      let next: Set<string>;
      if (allowMultipleOpen) {
        next = new Set(openIds);
        if (opening) next.add(id);
        else next.delete(id);
      } else {
        next = opening ? new Set([id]) : new Set();
      }
      setOpenIds(next);
      if (opening && scrollOnOpen) {
        requestAnimationFrame(() => {
          sections.current.get(id)?.scrollIntoView({ block: "start", behavior: scrollBehavior });
        });
      }
    },
    [openIds, allowMultipleOpen, scrollOnOpen, scrollBehavior],
  );

  return (
    <div className={mergeClasses("flex flex-col gap-3", className)} {...rest}>
      {items.map((item) => (
        <AccordionItem
          key={item.id}
          ref={(node) => {
            if (node) sections.current.set(item.id, node);
            else sections.current.delete(item.id);
          }}
          title={item.title}
          open={openIds.has(item.id)}
          onToggle={() => toggle(item.id)}
          className={itemClassName}
          contentClassName={contentClassName}
        >
          {item.content}
        </AccordionItem>
      ))}
    </div>
  );
}
