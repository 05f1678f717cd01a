// What widgets on a board may do and how they do it, by area (tasks, confirmations, routines,
// notes) next to who is at the board. The board builds each area and hands it down; widgets
// never call the core for their actions themselves.
export {
  ACTION_FAILED,
  type BoardActionsInput,
  type BoardSession,
  type WidgetActionsClient,
} from "./actions/actionRunner";
export {
  type BoardActionAreas,
  BoardActionsProvider,
  useBoardActionAreas,
  useBoardSession,
} from "./actions/BoardActionsProvider";
export { type NoteActions, useNoteActions } from "./actions/noteActions";
export { RECENTLY_COMPLETED_MS, type RoutineActions, useRoutineActions } from "./actions/routineActions";
export { type TaskActions, useTaskActions } from "./actions/taskActions";
export { useVerificationActions, type VerificationActions } from "./actions/verificationActions";
