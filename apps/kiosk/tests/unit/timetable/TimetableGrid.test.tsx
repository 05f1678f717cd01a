import { EMPTY_ROW_MARKER } from "@pellora/contracts";
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { TimetableGrid } from "../../../src/features/timetable/TimetableGrid";
import { entry } from "./timetableFixtures";

// Page tests render whole pages; on a busy machine the first one also pays for loading them.
vi.setConfig({ testTimeout: 20_000 });

afterEach(cleanup);

const headers = () => screen.getAllByRole("columnheader").map((h) => h.textContent);
const rowHeads = () => screen.queryAllByRole("rowheader").map((h) => h.textContent);

const week = [
  entry({
    position: 0,
    periodNumber: 1,
    startTime: "08:00",
    endTime: "08:45",
    subject: "Mathe",
    room: "R1",
    teacher: "Fr. Kurz",
  }),
  entry({ position: 0, periodNumber: 1, startTime: "08:00", endTime: "08:45", weekday: "TUESDAY", subject: "Deutsch" }),
  entry({ position: 1, entryType: "BREAK", weekday: null, subject: "Pause" }),
  entry({ position: 2, periodNumber: 2, startTime: "09:05", endTime: "09:50", subject: "Sport" }),
  entry({ position: 3, periodNumber: 3, startTime: "09:55", endTime: "10:40", subject: EMPTY_ROW_MARKER }),
  entry({ position: 4, entryType: "BREAK", weekday: null, subject: "Pause" }),
  entry({ position: 5, periodNumber: null, startTime: "11:00", endTime: "11:45", weekday: "SATURDAY", subject: "AG" }),
];

describe("TimetableGrid read-only", () => {
  it("draws lesson and break rows with their heads, times and spanning break cells", () => {
    render(<TimetableGrid entries={week} />);
    expect(headers()).toEqual(["Zeit", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag"]);
    expect(rowHeads()).toEqual([
      "1. Std.08:00-08:45",
      "1. Pause08:45-09:05",
      "2. Std.09:05-09:50",
      "3. Std.09:55-10:40",
      "2. Pause10:40-11:00",
      "Std.11:00-11:45",
    ]);
    expect(screen.getByTestId("timetable-break-1").textContent).toBe("Pause08:45-09:05");
    expect(screen.getByTestId("timetable-break-1").style.gridColumn).toBe("span 5");
    const monday = screen.getByTestId("timetable-cell-MONDAY-0");
    expect(monday.textContent).toBe("MatheR1Fr. Kurz");
    expect(screen.getByTestId("timetable-cell-label-MONDAY-0").textContent).toBe("Mathe");
    expect(screen.getByTestId("timetable-cell-label-TUESDAY-0").textContent).toBe("Deutsch");
  });

  it("shows an empty row's cells empty and never the placeholder text", () => {
    render(<TimetableGrid entries={week} />);
    expect(screen.getByTestId("timetable-cell-MONDAY-3").textContent).toBe("");
    expect(screen.queryByText(EMPTY_ROW_MARKER)).toBeNull();
  });

  it("hides Saturday unless asked, and shows only one day with onlyWeekday", () => {
    render(<TimetableGrid entries={week} />);
    expect(screen.queryByTestId("timetable-cell-SATURDAY-5")).toBeNull();
    cleanup();
    render(<TimetableGrid entries={week} showSaturday />);
    expect(screen.getByTestId("timetable-cell-label-SATURDAY-5").textContent).toBe("AG");
    cleanup();
    render(<TimetableGrid entries={week} onlyWeekday="SATURDAY" />);
    expect(headers()).toEqual(["Zeit", "Samstag"]);
    expect(screen.getByTestId("timetable-break-1").style.gridColumn).toBe("span 1");
  });

  it("a break at the top shows no times, in its head or its cell", () => {
    render(
      <TimetableGrid
        entries={[
          entry({ position: 0, entryType: "BREAK", weekday: null, subject: "Pause" }),
          entry({ position: 1, periodNumber: 1, startTime: "08:00", endTime: "08:45" }),
        ]}
      />,
    );
    expect(rowHeads()[0]).toBe("1. Pause");
    expect(screen.getByTestId("timetable-break-0").textContent).toBe("Pause");
  });

  it("highlights the day's header and its read-only cells, filled and empty", () => {
    render(<TimetableGrid entries={week} highlightedWeekday="TUESDAY" />);
    const tuesdayHeader = screen.getByRole("columnheader", { name: "Dienstag" });
    expect(tuesdayHeader.dataset.highlighted).toBe("true");
    expect(screen.getByTestId("timetable-cell-TUESDAY-0").dataset.highlighted).toBe("true");
    expect(screen.getByTestId("timetable-cell-TUESDAY-2").dataset.highlighted).toBe("true");
    expect(screen.getByTestId("timetable-cell-MONDAY-0").dataset.highlighted).toBeUndefined();
  });

  it("is muted for an inactive timetable, and a grid without rows shows the header only", () => {
    render(<TimetableGrid entries={[]} muted />);
    expect(screen.getByTestId("timetable-grid").dataset.muted).toBe("true");
    expect(screen.getByTestId("timetable-grid").className).toContain("grayscale");
    expect(rowHeads()).toEqual([]);
    expect(screen.queryByTestId("timetable-empty-add-button")).toBeNull();
  });
});

describe("TimetableGrid in edit mode", () => {
  it("offers the starter row when there are no rows", () => {
    const onInsertRow = vi.fn();
    render(<TimetableGrid entries={[]} editable onInsertRow={onInsertRow} />);
    const button = screen.getByRole("button", { name: "Erste Zeile einfügen" });
    expect(button).toBe(screen.getByTestId("timetable-empty-add-button"));
    fireEvent.click(button);
    expect(onInsertRow).toHaveBeenCalledWith(0, "LESSON");
  });

  it("cells are buttons reading the lesson or 'Eintragen' and report weekday, row and lesson", () => {
    const onCellClick = vi.fn();
    render(<TimetableGrid entries={week} editable onCellClick={onCellClick} highlightedWeekday="MONDAY" />);
    const empty = screen.getByTestId("timetable-cell-WEDNESDAY-0");
    expect(empty.tagName).toBe("BUTTON");
    expect(empty.textContent).toBe("Eintragen");
    expect(screen.getByTestId("timetable-cell-MONDAY-3").textContent).toBe("Eintragen");
    expect(screen.getByTestId("timetable-cell-MONDAY-0").dataset.highlighted).toBeUndefined();
    fireEvent.click(screen.getByTestId("timetable-cell-MONDAY-0"));
    const call = onCellClick.mock.calls[0]![0];
    expect(call.weekday).toBe("MONDAY");
    expect(call.row.position).toBe(0);
    expect(call.entry.subject).toBe("Mathe");
    fireEvent.click(empty);
    expect(onCellClick.mock.calls[1]![0].entry).toBeNull();
  });

  it("row inputs and buttons report the row and its index", () => {
    const onRowTimeChange = vi.fn();
    const onInsertRow = vi.fn();
    const onDeleteRow = vi.fn();
    render(
      <TimetableGrid
        entries={week}
        editable
        onCellClick={() => {}}
        onRowTimeChange={onRowTimeChange}
        onInsertRow={onInsertRow}
        onDeleteRow={onDeleteRow}
      />,
    );
    fireEvent.change(screen.getByTestId("timetable-row-start-2"), { target: { value: "09:10" } });
    expect(onRowTimeChange.mock.calls[0]![1]).toMatchObject({ position: 2, startTime: "09:10", endTime: "09:50" });
    fireEvent.change(screen.getByTestId("timetable-row-period-2"), { target: { value: "" } });
    expect(onRowTimeChange.mock.calls[1]![1]).toMatchObject({ position: 2, periodNumber: null });
    fireEvent.click(screen.getByTestId("timetable-row-insert-1"));
    expect(onInsertRow).toHaveBeenLastCalledWith(2, "LESSON");
    fireEvent.click(screen.getByTestId("timetable-row-insert-break-2"));
    expect(onInsertRow).toHaveBeenLastCalledWith(3, "BREAK");
    fireEvent.click(screen.getByTestId("timetable-row-delete-4"));
    expect(onDeleteRow.mock.calls[0]![1]).toBe(4);
    const head = screen.getAllByRole("rowheader")[0]!;
    expect(within(head).getByRole("spinbutton", { name: "Stunde" })).toBeTruthy();
    expect(within(head).getByLabelText("Startzeit")).toBeTruthy();
    expect(within(head).getByRole("button", { name: "Pause danach einfügen" }).title).toBe("Pause einfügen");
  });
});
