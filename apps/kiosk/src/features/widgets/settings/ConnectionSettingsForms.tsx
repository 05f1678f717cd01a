// The settings forms of the widgets fed by an external connection: the WebUntis timetable, the
// library loans and the canteen.
import type { Integration, IntegrationType } from "@pellora/contracts";

import { Checkbox } from "../../../ui";
import {
  AdjustHeightCheckbox,
  AmberHint,
  CheckGroup,
  type FormProps,
  SelectField,
  setting,
  SettingCheckbox,
  SettingChoiceChecks,
  SettingNumber,
  SettingNumberSelect,
  SettingSelect,
} from "./formControls";
import { ORIENTATION_OPTIONS } from "./TimetableSettingsForm";
import { useConnections } from "./useConnections";

/**
 * One checkbox per connection of `type` for the draft's list field `name`, each with where it
 * goes and as whom on a second line; with none to choose a hint how to make one first.
 */
function ConnectionChecks<T extends IntegrationType>({
  form,
  name,
  type,
  title,
  describe,
  testId,
  hintTestId,
  hint,
}: {
  form: FormProps;
  name: string;
  type: T;
  title: string;
  describe: (connection: Extract<Integration, { type: T }>) => string;
  testId: (id: string) => string;
  hintTestId: string;
  hint: string;
}) {
  const { connections, showHint } = useConnections(type);
  return (
    <CheckGroup title={title}>
      <SettingChoiceChecks
        form={form}
        name={name}
        choices={connections.map((c) => ({
          value: c.id,
          label: c.name,
          detail: <span className="text-sm text-slate-500">{describe(c)}</span>,
        }))}
        testId={testId}
      />
      {showHint && <AmberHint testId={hintTestId}>{hint}</AmberHint>}
    </CheckGroup>
  );
}

export function WebuntisSettingsForm(props: FormProps) {
  const { updateSettingsDraft } = props;
  const { connections, showHint } = useConnections("webuntis");
  const connectionId = setting<string>(props, "connectionId");
  const chosen = connections.find((c) => c.id === connectionId);
  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-col gap-2">
        <SelectField
          label="WebUntis-Verbindung"
          testId="widget-setting-webuntis-connection"
          value={connectionId}
          options={[["", "Keine Verbindung"], ...connections.map((c) => [c.id, c.name] as const)]}
          onChange={(id) => updateSettingsDraft({ connectionId: id })}
        />
        {chosen ? (
          <p data-testid="widget-setting-webuntis-connection-hint" className="m-0 text-sm text-slate-500">
            {chosen.schoolUrl} · Benutzer {chosen.username}
          </p>
        ) : (
          showHint && (
            <AmberHint testId="widget-setting-webuntis-connection-hint">
              Bitte zuerst unter Elternmodus → Externe Verbindungen anlegen.
            </AmberHint>
          )
        )}
      </div>
      <SettingSelect
        form={props}
        name="view"
        label="Ansicht"
        testId="widget-setting-webuntis-view"
        options={[
          ["WEEK", "Woche"],
          ["DAY", "Nur heute"],
        ]}
      />
      <SettingSelect
        form={props}
        name="orientation"
        label="Ausrichtung"
        testId="widget-setting-webuntis-orientation"
        options={ORIENTATION_OPTIONS}
      />
      <SettingNumberSelect
        form={props}
        name="daysAhead"
        label="Tage im Voraus abrufen"
        testId="widget-setting-webuntis-days-ahead"
        options={[7, 14, 21].map((d) => [String(d), `${d} Tage`] as const)}
      />
      <SettingCheckbox
        form={props}
        name="highlightChanges"
        label="Änderungen hervorheben"
        testId="widget-setting-webuntis-highlight-changes"
      />
      <SettingCheckbox
        form={props}
        name="separateTimes"
        label="Uhrzeiten separat"
        testId="widget-setting-webuntis-separate-times"
      />
      <AdjustHeightCheckbox {...props} />
    </div>
  );
}

export function LibrarySettingsForm(props: FormProps) {
  const { updateSettingsDraft } = props;
  const showOverview = setting<boolean>(props, "showOverview");
  return (
    <div className="flex flex-col gap-4">
      <ConnectionChecks
        form={props}
        name="accountIds"
        type="lmscloud"
        title="LMSCloud-Ausweise"
        describe={(c) => `${c.portalUrl} · ${c.login}`}
        testId={(id) => `widget-setting-library-account-${id}`}
        hintTestId="widget-setting-library-hint"
        hint="Bitte zuerst unter Elternmodus → Externe Verbindungen eine LMSCloud-Verbindung anlegen."
      />
      <SettingNumber
        form={props}
        name="dueWithinDays"
        label="Rückgaben bis in"
        note="Nur Ausleihen anzeigen, deren Rückgabe bis in so vielen Tagen fällig ist."
        testId="widget-setting-library-due-within-days"
        min={0}
        max={365}
      />
      <Checkbox
        label="Übersicht anzeigen"
        testId="widget-setting-library-show-overview"
        checked={showOverview}
        onChange={(on) => updateSettingsDraft(on ? { showOverview: true } : { showOverview: false, expandable: false })}
      />
      {showOverview && (
        <SettingCheckbox
          form={props}
          name="expandable"
          label="Ausleihen einklappbar machen"
          testId="widget-setting-library-expandable"
        />
      )}
      <AdjustHeightCheckbox {...props} />
    </div>
  );
}

export function CanteenSettingsForm(props: FormProps) {
  const showReservations = setting<boolean>(props, "showReservations");
  const showBookings = setting<boolean>(props, "showBookings");
  return (
    <div className="flex flex-col gap-4">
      <ConnectionChecks
        form={props}
        name="integrationIds"
        type="pca_kantine"
        title="PCA-Kantinenverbindungen"
        describe={(c) => (c.clientId !== null ? `${c.username} · Client-ID ${c.clientId}` : c.username)}
        testId={(id) => `widget-setting-pca-canteen-account-${id}`}
        hintTestId="widget-setting-pca-canteen-hint"
        hint="Bitte zuerst unter Elternmodus → Externe Verbindungen eine PCA-Kantinenverbindung anlegen."
      />
      <SettingCheckbox
        form={props}
        name="showReservations"
        label="Reservierungen anzeigen"
        testId="widget-setting-pca-canteen-show-reservations"
      />
      <SettingCheckbox
        form={props}
        name="showBookings"
        label="Zeige Buchungen"
        testId="widget-setting-pca-canteen-show-bookings"
      />
      {!showReservations && !showBookings && (
        <p data-testid="widget-setting-pca-canteen-mode-error" className="m-0 text-base font-semibold text-red-700">
          Bitte Reservierungen oder Buchungen anzeigen.
        </p>
      )}
      {showBookings && (
        <SettingNumber
          form={props}
          name="bookingDays"
          label="Buchungen der letzten Tage"
          note="Maximal 30 Tage."
          testId="widget-setting-pca-canteen-booking-days"
          min={1}
          max={30}
        />
      )}
      <AdjustHeightCheckbox {...props} />
    </div>
  );
}
