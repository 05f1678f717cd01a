// What the rest of the front end may use of the face recognition's highlight.
export { markRecognized, RECOGNIZED_HIGHLIGHT_MS, useRecognizedProfile } from "./recognizedProfile";
