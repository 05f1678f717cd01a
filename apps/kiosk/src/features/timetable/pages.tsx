// The timetable pages by their page key in the route table, each loaded on first use.
import { type ComponentType, lazy } from "react";

const ProfileTimetablePage = lazy(() =>
  import("./ProfileTimetablePage").then((m) => ({ default: m.ProfileTimetablePage })),
);
const ProfileTimetableEditorPage = lazy(() =>
  import("./ProfileTimetableEditorPage").then((m) => ({ default: m.ProfileTimetableEditorPage })),
);
const TimetableListPage = lazy(() => import("./TimetableListPage").then((m) => ({ default: m.TimetableListPage })));
const TimetableImportPage = lazy(() =>
  import("./TimetableImportPage").then((m) => ({ default: m.TimetableImportPage })),
);
const TimetableEditorPage = lazy(() =>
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
