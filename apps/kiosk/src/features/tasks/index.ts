// What the rest of the front end may use of the tasks area; everything else in it is its own.
export { TaskConfirmDialog } from "./TaskConfirmDialog";
