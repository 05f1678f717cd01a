import type { ComponentPropsWithRef } from "react";

import { BUTTON_BASE, BUTTON_VARIANTS, type ButtonVariant } from "./buttonClasses";
import { mergeClasses } from "./mergeClasses";

export type { ButtonVariant };

export type ButtonProps = ComponentPropsWithRef<"button"> & { variant?: ButtonVariant };

/** The kit's button. It sets no `type` of its own: inside a form, pass the one you mean. */
export function Button({ variant = "primary", className, ...rest }: ButtonProps) {
  return <button className={mergeClasses(BUTTON_BASE, BUTTON_VARIANTS[variant], className)} {...rest} />;
}
