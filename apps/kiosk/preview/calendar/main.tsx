// A page that shows the calendar view alone, with demo events, for screenshots and the render
// benchmark. Query: mode (DAY, WEEK, MONTH, YEAR), date (YYYY-MM-DD), events ("demo" or a
// count of generated events), compact (1), readonly (1).
import "@fontsource-variable/inter";
import "./preview.css";

import { type CalendarEvent, CalendarViewMode } from "@pellora/contracts";
import { StrictMode, useState } from "react";
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import { z } from "zod/mini";

import { localDateFromKey } from "../../src/features/calendar/calendarDays";
import { CalendarView } from "../../src/features/calendar/CalendarView";
import { demoFamilyEvents, generatedEvents } from "./demoEvents";

const params = new URLSearchParams(location.search);
const startDate = localDateFromKey(params.get("date") ?? "2026-03-04");
const startMode = z.catch(CalendarViewMode, "WEEK").parse(params.get("mode"));
const eventParam = params.get("events") ?? "demo";
const events = eventParam === "demo" ? demoFamilyEvents(startDate) : generatedEvents(startDate, Number(eventParam));

declare global {
  interface Window {
    /** Last event the view reported as chosen, and the last proposed start, for the browser test. */
    __calendarLog: string[];
    /**
     * Mounts a month view of `count` generated events afresh; resolves to the milliseconds until
     * the page is committed and laid out, and until the next frame has been drawn.
     */
    __benchMonth: (count: number) => Promise<{ layoutMs: number; frameMs: number }>;
  }
}
window.__calendarLog = [];

function Preview() {
  const [mode, setMode] = useState<CalendarViewMode>(startMode);
  const [date, setDate] = useState(startDate);
  const log = (line: string) => window.__calendarLog.push(line);
  return (
    <main className="box-border flex h-screen flex-col p-4">
      <CalendarView
        className="flex-1"
        events={events}
        mode={mode}
        date={date}
        canCreate={params.get("readonly") !== "1"}
        canEdit
        canDelete={false}
        compactEmptyRows={params.get("compact") === "1"}
        onCreateEvent={(start) => log(`create ${start.toISOString()}`)}
        onSelectEvent={(event: CalendarEvent) => log(`select ${event.id}`)}
        onDateChange={setDate}
        onModeChange={setMode}
      />
    </main>
  );
}

const container = document.getElementById("root")!;
let root: Root = createRoot(container);
root.render(
  <StrictMode>
    <Preview />
  </StrictMode>,
);

window.__benchMonth = async (count: number) => {
  const benchEvents = generatedEvents(startDate, count);
  root.unmount();
  root = createRoot(container);
  const noop = () => {};
  const started = performance.now();
  flushSync(() =>
    root.render(
      <main className="box-border flex h-screen flex-col p-4">
        <CalendarView
          className="flex-1"
          events={benchEvents}
          mode="MONTH"
          date={startDate}
          canCreate
          canEdit
          canDelete
          onCreateEvent={noop}
          onSelectEvent={noop}
          onDateChange={noop}
          onModeChange={noop}
        />
      </main>,
    ),
  );
  // Style and layout of the new page belong to the render.
  void document.body.offsetHeight;
  const layoutMs = performance.now() - started;
  await new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  return { layoutMs, frameMs: performance.now() - started };
};
