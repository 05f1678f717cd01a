// The board hands its actions down by area: a widget reads the one area it acts in (and who is
// at the board), so that a change in another area's state does not draw it again.
import { type Context, createContext, type ReactNode, useContext } from "react";

import { type BoardActionsInput, type BoardSession, useActionRunner } from "./actionRunner";
import { type NoteActions, useBoardNoteActions } from "./noteActions";
import { type RoutineActions, useBoardRoutineActions } from "./routineActions";
import { type TaskActions, useBoardTaskActions } from "./taskActions";
import { useBoardVerificationActions, type VerificationActions } from "./verificationActions";

export interface BoardActionAreas {
  session: BoardSession;
  tasks: TaskActions;
  verifications: VerificationActions;
  routines: RoutineActions;
  notes: NoteActions;
}

type Area = keyof BoardActionAreas;

/** One context per area; each holds null outside a board. */
const AREA_CONTEXTS: { [A in Area]: Context<BoardActionAreas[A] | null> } = {
  session: createContext<BoardSession | null>(null),
  tasks: createContext<TaskActions | null>(null),
  verifications: createContext<VerificationActions | null>(null),
  routines: createContext<RoutineActions | null>(null),
  notes: createContext<NoteActions | null>(null),
};

/** The `area` of the board the widget sits on, or null outside a board. */
function useArea<A extends Area>(area: A): BoardActionAreas[A] | null {
  return useContext(AREA_CONTEXTS[area]);
}

/** Who is at the board the widget sits on, or null outside a board. */
export const useBoardSession = () => useArea("session");
/** The task actions of the board the widget sits on, or null outside a board. */
export const useTaskActions = () => useArea("tasks");
/** The confirmations of the board the widget sits on, or null outside a board. */
export const useVerificationActions = () => useArea("verifications");
/** The routine actions of the board the widget sits on, or null outside a board. */
export const useRoutineActions = () => useArea("routines");
/** The note actions of the board the widget sits on, or null outside a board. */
export const useNoteActions = () => useArea("notes");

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
  const { session, tasks, verifications, routines, notes } = AREA_CONTEXTS;
  return (
    <session.Provider value={areas.session}>
      <tasks.Provider value={areas.tasks}>
        <verifications.Provider value={areas.verifications}>
          <routines.Provider value={areas.routines}>
            <notes.Provider value={areas.notes}>{children}</notes.Provider>
          </routines.Provider>
        </verifications.Provider>
      </tasks.Provider>
    </session.Provider>
  );
}
