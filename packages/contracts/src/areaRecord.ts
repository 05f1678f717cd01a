// The placeholder record of an area whose pages have not given it its fields yet.
import { z } from "zod";

/** A JSON object, kept as the core sent it. */
export const areaRecord = () => z.looseObject({});

export type AreaRecord = z.infer<ReturnType<typeof areaRecord>>;
