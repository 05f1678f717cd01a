// The parent area's start page, loaded on first use.
import { lazy } from "react";

export const LazyParentStartPage = lazy(() =>
  import("./ParentStartPage").then((m) => ({ default: m.ParentStartPage })),
);
