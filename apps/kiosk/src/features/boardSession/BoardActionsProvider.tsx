// The board hands its actions down by area: a widget reads the one area it acts in (and who is
// at the board), so that a change in another area's state does not draw it again.
import { createContext, type ReactNode, useContext } from "react";

import { type BoardActionsInput, type BoardSession, useActionRunner } from "./actionRunner";
import { type NoteActions, NoteActionsContext, useBoardNoteActions } from "./noteActions";
import { type RoutineActions, RoutineActionsContext, useBoardRoutineActions } from "./routineActions";
import { type TaskActions, TaskActionsContext, useBoardTaskActions } from "./taskActions";
import {
  useBoardVerificationActions,
  type VerificationActions,
  VerificationActionsContext,
} from "./verificationActions";

const BoardSessionContext = createContext<BoardSession | null>(null);

/** Who is at the board the widget sits on, or null outside a board. */
export function useBoardSession(): BoardSession | null {
  return useContext(BoardSessionContext);
}

export interface BoardActionAreas {
  session: BoardSession;
  tasks: TaskActions;
  verifications: VerificationActions;
  routines: RoutineActions;
  notes: NoteActions;
}

/** Builds the actions of every area of one board. */
export function useBoardActionAreas(input: BoardActionsInput): BoardActionAreas {
  const runner = useActionRunner(input);
  return {
    session: runner.session,
    tasks: useBoardTaskActions(runner),
    verifications: useBoardVerificationActions(runner),
    routines: useBoardRoutineActions(runner),
    notes: useBoardNoteActions(runner),
  };
}

export function BoardActionsProvider({ areas, children }: { areas: BoardActionAreas; children: ReactNode }) {
  return (
    <BoardSessionContext.Provider value={areas.session}>
      <TaskActionsContext.Provider value={areas.tasks}>
        <VerificationActionsContext.Provider value={areas.verifications}>
          <RoutineActionsContext.Provider value={areas.routines}>
            <NoteActionsContext.Provider value={areas.notes}>{children}</NoteActionsContext.Provider>
          </RoutineActionsContext.Provider>
        </VerificationActionsContext.Provider>
      </TaskActionsContext.Provider>
    </BoardSessionContext.Provider>
  );
}
