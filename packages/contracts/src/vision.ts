// Records of the camera: vision settings and status, face identities and enrollments.
//
// Until this area's pages give a record its full set of fields and bounds, it only requires
// a JSON object and keeps what the core sent, so an answer that is not an object still fails.
import { z } from "zod";

import { areaRecord } from "./areaRecord";

export const VisionSettings = areaRecord();
export const VisionStatus = areaRecord();
export const FaceIdentity = areaRecord();
export const FaceEnrollmentSession = areaRecord();
export const VisionSettingsUpdate = z.record(z.string(), z.unknown());
