// The refresh after a change of calendars: the list, the changed calendar, the events and the
// boards, one after another.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback } from "react";

import { queryKeys } from "../../../api/queryKeys";

export function useCalendarRefresh() {
  const queryClient = useQueryClient();
  return useCallback(
    async (calendarId?: string) => {
      await queryClient.invalidateQueries({ queryKey: queryKeys.calendars() });
      if (calendarId) await queryClient.invalidateQueries({ queryKey: queryKeys.calendar(calendarId) });
      await queryClient.invalidateQueries({ queryKey: queryKeys.calendarEvents() });
      await queryClient.invalidateQueries({ queryKey: queryKeys.dashboard() });
    },
    [queryClient],
  );
}
