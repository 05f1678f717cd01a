// Class lists for the kit: a caller's extra utility classes override the component's own.
import { type ClassNameValue, twMerge } from "tailwind-merge";

/**
 * Joins the class names that are set (false, null, undefined and "" are skipped); where two
 * utility classes set the same property, only the later one stays.
 */
export function mergeClasses(...classes: ClassNameValue[]): string {
  return twMerge(...classes);
}
