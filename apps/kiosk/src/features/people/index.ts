// What the rest of the front end may use of the people area; everything else in it is its own.
export type { AppearanceValue } from "./appearance";
export { colourOr, pinInputError } from "./appearance";
export { AppearanceEditor } from "./AppearanceEditor";
export { PinSection } from "./PinSection";
export { usePinChange } from "./usePinChange";
export { useUsers } from "./usersQuery";
