// The timetable widgets alone, in a board-sized box, with the stand-in's recorded demo data, for
// screenshots. Query: widget ("timetable" or "webuntis"), width and height of the box in px, and
// the widget's settings: current (1), vertical (1), view ("DAY"), separate (1), nohighlight (1),
// status (a widget status).
import "./preview.css";

import {
  type EffectiveTimetable,
  TimetableSettings,
  WebuntisTimetableSettings,
  WidgetStatus,
} from "@pellora/contracts";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { createMemoryRouter, RouterProvider } from "react-router";
import { z } from "zod/mini";

import { demoTimetables, demoWebuntisRenderData } from "../../../../tools/core-standin/src/seed/timetables";
import { TimetableWidget } from "../../src/features/timetable/TimetableWidget";
import { WebuntisTimetableWidget } from "../../src/features/timetable/webuntis/WebuntisTimetableWidget";
import { toDateKey } from "../../src/lib/dates";

const params = new URLSearchParams(location.search);
const flag = (name: string) => params.get(name) === "1";
const now = new Date();
const today = toDateKey(now);

function timetableWidget() {
  const data = demoTimetables("family-demo", today);
  const timetable = data.timetables[0]!;
  const version = data.versions.find((v) => v.timetableId === timetable.id)!;
  const effective: EffectiveTimetable = {
    date: today,
    timetable,
    version,
    entries: data.entries.filter((e) => e.timetableVersionId === version.id),
    active: !flag("inactive"),
    inactiveReason: flag("inactive") ? "HOLIDAY" : null,
  };
  const settings = TimetableSettings.parse({
    showCurrentDayOnly: flag("current"),
    orientation: flag("vertical") ? "VERTICAL" : "HORIZONTAL",
  });
  return (
    <TimetableWidget
      widget={{
        settings,
        renderData: {
          availableTimetables: [],
          selectedTimetableId: timetable.id,
          effective,
          generatedAt: now.toISOString(),
        },
      }}
      actorUserId={params.get("actor")}
    />
  );
}

function webuntisWidget() {
  const settings = WebuntisTimetableSettings.parse({
    view: params.get("view") === "DAY" ? "DAY" : "WEEK",
    orientation: flag("vertical") ? "VERTICAL" : "HORIZONTAL",
    highlightChanges: !flag("nohighlight"),
    separateTimes: flag("separate"),
  });
  const status = z.catch(WidgetStatus, "READY").parse(params.get("status"));
  const renderData = demoWebuntisRenderData(today, Number(params.get("days") ?? 5), now);
  return <WebuntisTimetableWidget widget={{ status, settings, renderData }} />;
}

function Preview() {
  const width = Number(params.get("width") ?? 760);
  const height = Number(params.get("height") ?? 480);
  return (
    <main className="p-6">
      <section
        className="flex flex-col overflow-hidden rounded-3xl border border-slate-200 bg-white p-4 shadow-sm"
        style={{ width, height }}
        data-testid="preview-widget-box"
      >
        <h2 className="mb-2 text-lg font-bold text-slate-900">Stundenplan</h2>
        <div className="min-h-0 flex-1">
          {params.get("widget") === "webuntis" ? webuntisWidget() : timetableWidget()}
        </div>
      </section>
    </main>
  );
}

const router = createMemoryRouter([{ path: "*", element: <Preview /> }]);
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <RouterProvider router={router} />
  </StrictMode>,
);
