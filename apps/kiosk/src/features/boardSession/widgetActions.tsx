// What widgets on a board may do and how they do it, by area (tasks, confirmations, routines,
// notes) next to who is at the board. The board builds each area and hands it down; widgets
// never call the core for their actions themselves.
export { ACTION_FAILED, type BoardActionsInput, type BoardSession, type WidgetActionsClient } from "./actionRunner";
export {
  type BoardActionAreas,
  BoardActionsProvider,
  useBoardActionAreas,
  useBoardSession,
} from "./BoardActionsProvider";
export { type NoteActions, useNoteActions } from "./noteActions";
export { RECENTLY_COMPLETED_MS, type RoutineActions, useRoutineActions } from "./routineActions";
export { type TaskActions, useTaskActions } from "./taskActions";
export { useVerificationActions, type VerificationActions } from "./verificationActions";
