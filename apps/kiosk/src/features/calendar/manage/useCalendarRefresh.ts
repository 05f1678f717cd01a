// The refresh after a change of calendars: the list, the changed calendar, the events and the
// boards, one after another.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback } from "react";

export function useCalendarRefresh() {
  const queryClient = useQueryClient();
  return useCallback(
    async (calendarId?: string) => {
      await queryClient.invalidateQueries({ queryKey: ["calendars"] });
      if (calendarId) await queryClient.invalidateQueries({ queryKey: ["calendar", calendarId] });
      await queryClient.invalidateQueries({ queryKey: ["calendar-events"] });
      await queryClient.invalidateQueries({ queryKey: ["dashboard"] });
    },
    [queryClient],
  );
}
