// The people administration's pages by their page key in the route table, each loaded on first use.
import type { ComponentType } from "react";

import { lazyPart } from "../../lib/lazyPart";

const PeopleListPage = lazyPart(() => import("./PeopleListPage").then((m) => ({ default: m.PeopleListPage })));
const PersonEditorPage = lazyPart(() => import("./PersonEditorPage").then((m) => ({ default: m.PersonEditorPage })));

export const peoplePages: Record<string, ComponentType> = {
  people: PeopleListPage,
  "person-editor-new": PersonEditorPage,
  "person-editor": PersonEditorPage,
};
