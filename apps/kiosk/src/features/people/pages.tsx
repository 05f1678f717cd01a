// The people administration's pages by their page key in the route table, each loaded on first use.
import { type ComponentType, lazy } from "react";

const PeopleListPage = lazy(() => import("./PeopleListPage").then((m) => ({ default: m.PeopleListPage })));
const PersonEditorPage = lazy(() => import("./PersonEditorPage").then((m) => ({ default: m.PersonEditorPage })));

export const peoplePages: Record<string, ComponentType> = {
  people: PeopleListPage,
  "person-editor-new": PersonEditorPage,
  "person-editor": PersonEditorPage,
};
