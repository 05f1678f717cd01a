// Records of the family and personal boards, their layouts and the widget catalogue.
//
// Until this area's pages give a record its full set of fields and bounds, it only requires
// a JSON object and keeps what the core sent, so an answer that is not an object still fails.
import { z } from "zod";

import { areaRecord } from "./areaRecord";
import { User } from "./people";

export const PersonalDashboard = z.looseObject({ user: User });
export type PersonalDashboard = z.infer<typeof PersonalDashboard>;

export const FamilyDashboard = areaRecord();
export const WidgetCatalogItem = areaRecord();
export const DashboardLayout = areaRecord();
