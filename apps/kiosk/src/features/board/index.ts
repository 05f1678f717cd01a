// What the rest of the front end may use of the board area; everything else in it is its own.
export { DashboardBoard } from "./DashboardBoard";
export { DashboardSkeleton } from "./DashboardSkeleton";
