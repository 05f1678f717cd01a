import type { ComponentPropsWithRef } from "react";

import { mergeClasses } from "./mergeClasses";

export type CardProps = ComponentPropsWithRef<"section">;

/** A white, rounded section container. */
export function Card({ className, ...rest }: CardProps) {
  return (
    <section
      className={mergeClasses("rounded-3xl border border-slate-200 bg-white p-5 text-slate-950 shadow-sm", className)}
      {...rest}
    />
  );
}
