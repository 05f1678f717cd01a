// What the rest of the front end may use of the calendar area; everything else in it is its own.
export { calendarColor } from "./calendarFormat";
export { CalendarView } from "./CalendarView";
export { EventDialog } from "./EventDialog";
export type { EventDialogState, EventFormValues } from "./eventRules";
export { canDeleteEvent, canEditEvent, creatableCalendars, toCreateInput, toUpdateInput } from "./eventRules";
