// A part of the app whose code loads on first use, like React.lazy, but asked for again after a
// failed load once a retry was asked for: React.lazy keeps a failure for good, so "Erneut
// versuchen" could never succeed.
import { type ComponentProps, type ComponentType, lazy } from "react";

// Counts the retries asked for; a part whose load failed before the latest one loads again.
let retries = 0;

/** Lets every part whose code failed to load try again when it is drawn next. */
export function retryFailedParts(): void {
  retries += 1;
}

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- as React.lazy: any component type
export function lazyPart<T extends ComponentType<any>>(
  load: () => Promise<{ default: T }>,
): ComponentType<ComponentProps<T>> {
  let failedAt: number | null = null;
  const attempt = () =>
    load().catch((error: unknown) => {
      failedAt = retries;
      throw error;
    });
  let current = lazy(attempt);
  function LazyPart(props: ComponentProps<T>) {
    if (failedAt !== null && failedAt < retries) {
      failedAt = null;
      current = lazy(attempt);
    }
    const Current = current;
    return <Current {...props} />;
  }
  return LazyPart;
}
