// Saving the calendar form: an edited calendar is updated; a new one is created locally or, when
// it comes from Google, imported with the chosen candidate of the connected account. A refused
// Google import shows in the connection step.
import { useMutation } from "@tanstack/react-query";

import { coreApi } from "../../../api/core";
import { coreErrorText } from "../../../api/errors";
import type { CalendarFields } from "./CalendarFormFields";
import { accessList } from "./calendarTexts";
import type { useGoogleConnection } from "./useGoogleConnection";

export function useCalendarSave({
  token,
  calendarId,
  fields,
  google,
  fromGoogle,
  onSaved,
}: {
  token: string;
  /** The edited calendar; none for a new one. */
  calendarId: string | undefined;
  fields: CalendarFields;
  google: ReturnType<typeof useGoogleConnection>;
  /** A new calendar imported from the connected Google account. */
  fromGoogle: boolean;
  onSaved: () => Promise<void>;
}) {
  return useMutation({
    mutationFn: async () => {
      const access = accessList(fields.access);
      const shared = {
        name: fields.name,
        color: fields.color,
        active: fields.active,
        isFamilyCalendar: fields.isFamilyCalendar,
      };
      if (calendarId !== undefined)
        return void (await coreApi.updateCalendar(calendarId, { ...shared, access }, token));
      if (fromGoogle) {
        const candidate = google.candidates.find((c) => c.id === google.selectedId);
        if (!candidate) throw new Error("GOOGLE_CALENDAR_REQUIRED");
        await coreApi.importGoogleCalendars(
          [
            {
              ...shared,
              provider: "GOOGLE",
              externalId: candidate.id,
              calendarAccountId: google.accountId,
              readOnly: candidate.readOnly,
              selected: true,
              access,
            },
          ],
          token,
        );
        return;
      }
      await coreApi.createCalendar(
        {
          ...shared,
          provider: "LOCAL",
          externalId: null,
          calendarAccountId: null,
          readOnly: false,
          selected: true,
          access,
        },
        token,
      );
    },
    onSuccess: onSaved,
    onError: (error) => {
      if (fromGoogle) google.fail(coreErrorText(error, ""));
    },
  });
}
