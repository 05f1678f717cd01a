// The timetable pages by their page key in the route table, each loaded on first use.
import type { ComponentType } from "react";

import { lazyPart } from "../../lib/lazyPart";

const ProfileTimetablePage = lazyPart(() =>
  import("./ProfileTimetablePage").then((m) => ({ default: m.ProfileTimetablePage })),
);
const ProfileTimetableEditorPage = lazyPart(() =>
  import("./ProfileTimetableEditorPage").then((m) => ({ default: m.ProfileTimetableEditorPage })),
);
const TimetableListPage = lazyPart(() => import("./TimetableListPage").then((m) => ({ default: m.TimetableListPage })));
const TimetableImportPage = lazyPart(() =>
  import("./TimetableImportPage").then((m) => ({ default: m.TimetableImportPage })),
);
const TimetableEditorPage = lazyPart(() =>
  import("./TimetableEditorPage").then((m) => ({ default: m.TimetableEditorPage })),
);

export const timetablePages: Record<string, ComponentType> = {
  "profile-timetable": ProfileTimetablePage,
  "profile-timetable-edit": ProfileTimetableEditorPage,
  "timetable-list": TimetableListPage,
  "timetable-import": TimetableImportPage,
  "timetable-editor-create-draft": () => <TimetableEditorPage mode="create-draft" />,
  "timetable-editor-import-draft": () => <TimetableEditorPage mode="import-draft" />,
  "timetable-editor-edit": () => <TimetableEditorPage mode="edit" />,
};
