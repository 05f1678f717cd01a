// The board's action areas as one value, for tests that build every area of a board at once or
// hand a widget a few actions of several areas.
import type { ReactNode } from "react";

import {
  type BoardActionsInput,
  BoardActionsProvider,
  type BoardSession,
  type NoteActions,
  type RoutineActions,
  type TaskActions,
  useBoardActionAreas,
  type VerificationActions,
} from "../../src/features/boardSession/widgetActions";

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
