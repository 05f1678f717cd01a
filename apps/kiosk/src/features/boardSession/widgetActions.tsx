// What widgets on a board may do and how they do it, by area (tasks, confirmations, routines,
// notes) next to who is at the board. The board builds each area and hands it down; widgets
// never call the core for their actions themselves.
export { ACTION_FAILED, type BoardActionsInput, type BoardSession, type WidgetActionsClient } from "./actionRunner";
// The provider module holds the hand-down: the areas' contexts, their readers and the provider.
export * from "./BoardActionsProvider";
export { type NoteActions } from "./noteActions";
export { RECENTLY_COMPLETED_MS, type RoutineActions } from "./routineActions";
export { type TaskActions } from "./taskActions";
export { type VerificationActions } from "./verificationActions";
