import { FocusTrap } from "focus-trap-react";
import { type ComponentPropsWithoutRef, type ReactNode, type RefObject, useLayoutEffect, useRef } from "react";
import { createPortal } from "react-dom";

import { mergeClasses } from "./mergeClasses";

export type ModalProps = Omit<ComponentPropsWithoutRef<"div">, "role"> & {
  children: ReactNode;
  /** Called on Escape; without it Escape does nothing. */
  onEscape?: () => void;
  /** Where focus starts; the first focusable element when not given. */
  initialFocus?: RefObject<HTMLElement | null>;
  /** Classes of the backdrop, over its own. */
  backdropClassName?: string;
  backdropTestId?: string;
  /** Called when the backdrop itself is pressed; without it a tap there does nothing. */
  onBackdropPress?: () => void;
};

/**
 * A modal dialog over the whole window: a dimmed backdrop and a centred panel with
 * `role="dialog"`. Focus stays inside while it is shown and goes back where it was after;
 * a tap on the backdrop does nothing unless `onBackdropPress` is given. It is drawn into the document's body, so no transformed
 * ancestor (a grid cell, for one) can clip or move it.
 */
export function Modal({
  children,
  onEscape,
  initialFocus,
  className,
  backdropClassName,
  backdropTestId,
  onBackdropPress,
  ...rest
}: ModalProps) {
  const panel = useRef<HTMLDivElement>(null);
  const backdrop = useRef<HTMLDivElement>(null);
  const escape = useRef(onEscape);
  const backdropPress = useRef(onBackdropPress);
  useLayoutEffect(() => {
    escape.current = onEscape;
    backdropPress.current = onBackdropPress;
  });

  return createPortal(
    <div
      ref={backdrop}
      className={mergeClasses(
        "fixed inset-0 z-50 flex items-center justify-center bg-slate-950/40 p-4",
        backdropClassName,
      )}
      data-testid={backdropTestId}
      onClick={(event) => {
        if (event.target === backdrop.current) backdropPress.current?.();
      }}
    >
      <FocusTrap
        focusTrapOptions={{
          initialFocus: () => initialFocus?.current ?? undefined,
          fallbackFocus: () => panel.current!,
          escapeDeactivates: () => {
            escape.current?.();
            return false;
          },
          clickOutsideDeactivates: false,
          // A press on the backdrop passes the trap only when it means something.
          allowOutsideClick: (event) => Boolean(backdropPress.current) && event.target === backdrop.current,
          returnFocusOnDeactivate: true,
          tabbableOptions: { displayCheck: "none" },
        }}
      >
        <div
          ref={panel}
          role="dialog"
          aria-modal="true"
          tabIndex={-1}
          className={mergeClasses(
            "max-h-full w-full max-w-md overflow-y-auto rounded-3xl border-2 border-slate-200 bg-white p-6 text-slate-950 shadow-lg outline-none",
            className,
          )}
          {...rest}
        >
          {children}
        </div>
      </FocusTrap>
    </div>,
    document.body,
  );
}
