// The task widgets' dialogs, loaded when one is first opened (drawn through `DialogSlot`).
import { lazyPart } from "../../../lib/lazyPart";

export const OwnTaskDialog = lazyPart(() => import("./OwnTaskDialog").then((m) => ({ default: m.OwnTaskDialog })));
export const VerifyTaskDialog = lazyPart(() =>
  import("./VerifyTaskDialog").then((m) => ({ default: m.VerifyTaskDialog })),
);
export const DeleteTaskDialog = lazyPart(() =>
  import("./DeleteTaskDialog").then((m) => ({ default: m.DeleteTaskDialog })),
);
