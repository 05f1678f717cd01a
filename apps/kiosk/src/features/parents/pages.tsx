// The parent area's start page, loaded on first use.
import { lazyPart } from "../../lib/lazyPart";

export const LazyParentStartPage = lazyPart(() =>
  import("./ParentStartPage").then((m) => ({ default: m.ParentStartPage })),
);
