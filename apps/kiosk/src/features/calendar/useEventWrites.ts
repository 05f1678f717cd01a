// What a calendar page sends when an event is created, changed or deleted: the request with the
// signed-in person's token, then the dialog closes and the event lists and the board refresh
// (after `alsoRefresh`, the page's own keys).
import type { CalendarEvent, RecurrenceEditScope } from "@pellora/contracts";
import { type QueryKey, useQueryClient } from "@tanstack/react-query";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { type EventFormValues, toCreateInput, toUpdateInput } from "./eventRules";

export interface EventWrites {
  create: (values: EventFormValues) => Promise<void>;
  save: (event: CalendarEvent, values: EventFormValues, scope: RecurrenceEditScope) => Promise<void>;
  remove: (event: CalendarEvent, scope: RecurrenceEditScope) => Promise<void>;
}

export function useEventWrites(
  token: string | null,
  close: () => void,
  alsoRefresh: readonly QueryKey[] = [],
): EventWrites {
  const queryClient = useQueryClient();
  const finish = async () => {
    close();
    for (const queryKey of [...alsoRefresh, queryKeys.calendarEvents(), queryKeys.dashboard()])
      await queryClient.invalidateQueries({ queryKey });
  };
  return {
    create: async (values) => {
      await coreApi.createCalendarEvent(toCreateInput(values), token);
      await finish();
    },
    save: async (event, values, scope) => {
      await coreApi.updateCalendarEvent(event.id, toUpdateInput(values, scope), token);
      await finish();
    },
    remove: async (event, scope) => {
      await coreApi.deleteCalendarEvent(event.id, scope, token);
      await finish();
    },
  };
}
