// What the calendar form shows and keeps: the choice between a local and a Google calendar, the
// Google connection step, and the calendar's name, colour, home screen, active flag and rights.
import type { Calendar, User } from "@pellora/contracts";
import { DEFAULT_CALENDAR_COLOR, isColour } from "@pellora/contracts";

import { labelClass } from "../../../ui";
import { CheckField, LabelledInput } from "../../admin";
import { CalendarAccessEditor } from "./CalendarAccessEditor";
import { type AccessMap, accessMapOf, toggleAccess } from "./calendarTexts";
import { GoogleConnectPanel } from "./GoogleConnectPanel";
import type { useGoogleConnection } from "./useGoogleConnection";

export type Provider = "LOCAL" | "GOOGLE";

export interface CalendarFields {
  provider: Provider;
  name: string;
  color: string;
  isFamilyCalendar: boolean;
  active: boolean;
  access: AccessMap;
}

export const NEW_CALENDAR_FIELDS: CalendarFields = {
  provider: "LOCAL",
  name: "",
  color: DEFAULT_CALENDAR_COLOR,
  isFamilyCalendar: false,
  active: true,
  access: new Map(),
};

export const fieldsOf = (c: Calendar): CalendarFields => ({
  provider: c.provider === "GOOGLE" ? "GOOGLE" : "LOCAL",
  name: c.name,
  color: c.color ?? DEFAULT_CALENDAR_COLOR,
  isFamilyCalendar: c.isFamilyCalendar,
  active: c.active,
  access: accessMapOf(c.access),
});

/** The colour picker takes only "#rrggbb"; anything else shows as the default colour. */
const pickerColor = (color: string) => (isColour(color) ? color : DEFAULT_CALENDAR_COLOR);

const PROVIDERS = [
  ["LOCAL", "Lokaler Kalender"],
  ["GOOGLE", "Google Kalender"],
] as const;

/** "Kalendertyp": a local calendar or one of a Google account. */
export function ProviderChoice({ value, onChange }: { value: Provider; onChange: (provider: Provider) => void }) {
  return (
    <fieldset className="flex flex-col gap-2">
      <legend className="mb-2 font-semibold">Kalendertyp</legend>
      <div className="flex flex-wrap gap-3">
        {PROVIDERS.map(([provider, label]) => (
          <label
            key={provider}
            className="flex min-h-12 items-center gap-2 rounded-xl border border-slate-300 px-4 font-semibold"
          >
            <input
              type="radio"
              name="calendar-provider"
              className="size-5"
              checked={value === provider}
              onChange={() => onChange(provider)}
            />
            {label}
          </label>
        ))}
      </div>
    </fieldset>
  );
}

/** The Google step of a new calendar, drawn from the state of one connection attempt. */
export function GoogleStep({ google }: { google: ReturnType<typeof useGoogleConnection> }) {
  return (
    <GoogleConnectPanel
      redirectUri={google.redirectUri}
      authUrl={google.authUrl}
      isWaitingForCallback={google.oauthState !== "" && google.accountId === ""}
      code={google.code}
      accountId={google.accountId}
      calendars={google.candidates}
      selectedCalendarId={google.selectedId}
      isLoadingUrl={google.isLoadingUrl}
      isConnecting={google.isConnecting}
      hasError={google.errorShown}
      errorMessage={google.errorDetail}
      onCreateAuthUrl={google.createAuthUrl}
      onOpenAuthUrl={google.openAuthUrl}
      onCodeChange={google.setCode}
      onConnect={google.connectByCode}
      onSelectedCalendarChange={google.choose}
    />
  );
}

/** Name, colour, "Zeige im Homescreen", "Aktiv" and the rights of each user. */
export function CalendarFieldsEditor({
  fields,
  users,
  set,
}: {
  fields: CalendarFields;
  users: readonly User[];
  set: (patch: Partial<CalendarFields>) => void;
}) {
  return (
    <>
      <div className="grid grid-cols-1 gap-4 md:grid-cols-[1fr_auto]">
        <LabelledInput
          label="Kalendername"
          data-testid="calendar-name-input"
          required
          value={fields.name}
          onValue={(name) => set({ name })}
        />
        <label className={labelClass}>
          Farbe
          <input
            type="color"
            aria-label="Kalenderfarbe"
            className="h-12 w-24 cursor-pointer rounded-xl border border-slate-300 bg-white p-1"
            value={pickerColor(fields.color)}
            onChange={(e) => set({ color: e.target.value })}
          />
        </label>
      </div>
      <div className="flex flex-wrap gap-6">
        <CheckField
          label="Zeige im Homescreen"
          checked={fields.isFamilyCalendar}
          onChange={(isFamilyCalendar) => set({ isFamilyCalendar })}
        />
        <CheckField label="Aktiv" checked={fields.active} onChange={(active) => set({ active })} />
      </div>
      <CalendarAccessEditor
        users={users}
        access={fields.access}
        onToggle={(userId, flag) => set({ access: toggleAccess(fields.access, userId, flag) })}
      />
    </>
  );
}
