// Records of routines and routine templates.
//
// Until this area's pages give a record its full set of fields and bounds, it only requires
// a JSON object and keeps what the core sent, so an answer that is not an object still fails.
import { areaRecord } from "./areaRecord";

export const RoutineInstance = areaRecord();
