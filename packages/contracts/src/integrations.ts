// Records of the external connections.
//
// Until this area's pages give a record its full set of fields and bounds, it only requires
// a JSON object and keeps what the core sent, so an answer that is not an object still fails.
import { areaRecord } from "./areaRecord";

export const Integration = areaRecord();
export const IntegrationDeleteResult = areaRecord();
export const IntegrationTestResult = areaRecord();
export const PcaKantineClientInfo = areaRecord();
