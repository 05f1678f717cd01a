// What widgets on a board may do and how they do it, by area (tasks, confirmations, routines,
// notes) next to who is at the board. The board builds each area and hands it down; widgets
// never call the core for their actions themselves.
import type { ReactNode } from "react";

import type { BoardActionsInput, BoardSession } from "./actionRunner";
import { BoardActionsProvider, useBoardActionAreas } from "./BoardActionsProvider";
import type { NoteActions } from "./noteActions";
import type { RoutineActions } from "./routineActions";
import type { TaskActions } from "./taskActions";
import type { VerificationActions } from "./verificationActions";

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

/** Every area's actions of one board in one value. */
export type WidgetActions = BoardSession & TaskActions & VerificationActions & RoutineActions & NoteActions;

/** Builds every area's actions of one board, as one value. */
export function useBoardWidgetActions(input: BoardActionsInput): WidgetActions {
  const { session, tasks, verifications, routines, notes } = useBoardActionAreas(input);
  return { ...session, ...tasks, ...verifications, ...routines, ...notes };
}

/** Hands one value holding every area's actions down as each area. */
export function WidgetActionsProvider({ value, children }: { value: WidgetActions; children: ReactNode }) {
  const areas = { session: value, tasks: value, verifications: value, routines: value, notes: value };
  return <BoardActionsProvider areas={areas}>{children}</BoardActionsProvider>;
}
