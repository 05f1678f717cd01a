// The tasks widget as a board draws it: the widget's content, the board's actions and the
// family's names.
import { useBoardSession, useTaskActions, useVerificationActions } from "../../boardSession";
import type { WidgetComponentProps } from "../types";
import { TasksTodayView } from "./TasksTodayView";
import { useProfiles } from "./useProfiles";

export function TasksTodayWidget({ widget }: WidgetComponentProps<"tasks.today">) {
  const session = useBoardSession();
  const tasks = useTaskActions();
  const verifications = useVerificationActions();
  const actions = session && tasks && verifications ? { ...session, ...tasks, ...verifications } : null;
  const profiles = useProfiles();
  return <TasksTodayView renderData={widget.renderData} actions={actions} profiles={profiles.data ?? []} />;
}
