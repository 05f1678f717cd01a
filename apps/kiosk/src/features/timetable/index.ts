// What the rest of the front end may use of the timetable area; everything else in it is its own.
// The widgets' code loads when a board first shows one.
export const loadTimetableWidget = () => import("./TimetableWidget");
export const loadWebuntisTimetableWidget = () => import("./webuntis/WebuntisTimetableWidget");
