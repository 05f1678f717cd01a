// The timetable pages' fields are the kit's.
export { Field, inputClass, StaticField } from "../../ui/Field";
