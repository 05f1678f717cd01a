// Records of weather locations, pollen and warning regions.
import { z } from "zod";

/** A place the core fetches weather for. */
export const WeatherLocation = z.object({
  id: z.string().min(1),
  familyId: z.string().min(1),
  label: z.string().min(1),
  latitude: z.number(),
  longitude: z.number(),
  timezone: z.string().min(1),
  countryCode: z.string().nullable(),
  admin1: z.string().nullable(),
  createdAt: z.string(),
  updatedAt: z.string(),
});
export type WeatherLocation = z.infer<typeof WeatherLocation>;

/** One part region of the pollen forecast. */
export const PollenRegion = z.object({
  regionId: z.number().int(),
  regionName: z.string(),
  partRegionId: z.number().int(),
  partRegionName: z.string(),
});
export type PollenRegion = z.infer<typeof PollenRegion>;

/** One district of the official warning service, by its 12-digit regional key. */
export const WarningRegion = z.object({
  ars: z.string().regex(/^\d{12}$/),
  name: z.string(),
  state: z.string().nullable(),
});
export type WarningRegion = z.infer<typeof WarningRegion>;
