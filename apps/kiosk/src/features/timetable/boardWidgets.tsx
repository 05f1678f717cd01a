// The timetable widgets as a board draws them; the school timetable may be edited by the person
// signed in when it is theirs.
import { useWidgetActions } from "../board/widgetActions";
import type { WidgetComponentProps } from "../widgets/registry";
import { TimetableWidget as TimetableView } from "./TimetableWidget";

export { WebuntisTimetableWidget } from "./webuntis/WebuntisTimetableWidget";

export function TimetableWidget({ widget }: WidgetComponentProps) {
  const actions = useWidgetActions();
  return <TimetableView widget={widget} actorUserId={actions?.sessionUserId ?? actions?.actorUserId ?? null} />;
}
