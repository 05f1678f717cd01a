// What the rest of the front end may use of the parents area; everything else in it is its own.
export { WithParentSession } from "./RedirectToParentLogin";
