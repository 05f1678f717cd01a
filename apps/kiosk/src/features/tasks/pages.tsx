// The task pages of the parent area by their page key in the route table, each loaded on first use.
import type { ComponentType } from "react";

import { lazyPart } from "../../lib/lazyPart";

const TaskListPage = lazyPart(() => import("./TaskListPage").then((m) => ({ default: m.TaskListPage })));
const TaskFormPage = lazyPart(() => import("./TaskFormPage").then((m) => ({ default: m.TaskFormPage })));

export const taskPages: Record<string, ComponentType> = {
  tasks: TaskListPage,
  "task-editor-new": TaskFormPage,
  "task-editor": TaskFormPage,
};
