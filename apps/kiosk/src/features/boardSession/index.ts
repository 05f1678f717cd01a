// What the rest of the front end may use of the board's session and its widgets' actions:
// the board builds them and hands them down; widgets read the area they act in.
export {
  type BoardActionAreas,
  BoardActionsProvider,
  type BoardSession,
  type NoteActions,
  type RoutineActions,
  type TaskActions,
  useBoardActionAreas,
  useBoardSession,
  useNoteActions,
  useRoutineActions,
  useTaskActions,
  useVerificationActions,
  type VerificationActions,
} from "./widgetActions";
