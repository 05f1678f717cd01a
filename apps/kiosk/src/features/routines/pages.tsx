// The routine pages of the parent area by their page key in the route table, each loaded on first use.
import type { ComponentType } from "react";

import { lazyPart } from "../../lib/lazyPart";

const RoutineTemplateListPage = lazyPart(() =>
  import("./RoutineTemplateListPage").then((m) => ({ default: m.RoutineTemplateListPage })),
);
const RoutineTemplateFormPage = lazyPart(() =>
  import("./RoutineTemplateFormPage").then((m) => ({ default: m.RoutineTemplateFormPage })),
);

export const routinePages: Record<string, ComponentType> = {
  routines: RoutineTemplateListPage,
  "routine-editor-new": RoutineTemplateFormPage,
  "routine-editor": RoutineTemplateFormPage,
};
