// What the rest of the front end may use of the live area; everything else in it is its own.
export { markLocalMutation } from "./liveRefresh";
