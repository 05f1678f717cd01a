// Looking up the demo family's persons for the routes of every area.
import { ApiFailure } from "../router";
import type { ApiState } from "../state";

/** The person with `userId`, or a 404 in German. */
export function memberOf(state: ApiState, userId: string) {
  const member = state.data.members.find((m) => m.user.id === userId);
  if (!member) throw new ApiFailure(404, "NOT_FOUND", "Diese Person gibt es nicht.");
  return member;
}
