// Records of weather locations, pollen and warning regions.
import { z } from "zod/mini";

/** A place the core fetches weather for. */
export const WeatherLocation = z.object({
  id: z.string().check(z.minLength(1)),
  familyId: z.string().check(z.minLength(1)),
  label: z.string().check(z.minLength(1)),
  latitude: z.number(),
  longitude: z.number(),
  timezone: z.string().check(z.minLength(1)),
  countryCode: z.nullable(z.string()),
  admin1: z.nullable(z.string()),
  createdAt: z.string(),
  updatedAt: z.string(),
});
export type WeatherLocation = z.infer<typeof WeatherLocation>;

/** One part region of the pollen forecast. */
export const PollenRegion = z.object({
  regionId: z.number().check(z.int()),
  regionName: z.string(),
  partRegionId: z.number().check(z.int()),
  partRegionName: z.string(),
});
export type PollenRegion = z.infer<typeof PollenRegion>;

/** One district of the official warning service, by its 12-digit regional key. */
export const WarningRegion = z.object({
  ars: z.string().check(z.regex(/^\d{12}$/)),
  name: z.string(),
  state: z.nullable(z.string()),
});
export type WarningRegion = z.infer<typeof WarningRegion>;
