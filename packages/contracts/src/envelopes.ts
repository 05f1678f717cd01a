// Frames of the core's success and error bodies.
import { z } from "zod/mini";

export const singleEnvelope = <T extends z.ZodMiniType>(record: T) => z.object({ data: record });

export const listEnvelope = <T extends z.ZodMiniType>(record: T) =>
  z.object({ data: z.array(record), meta: z.object({ count: z.number().check(z.int(), z.minimum(0)) }) });

export const pagedEnvelope = <T extends z.ZodMiniType>(record: T) =>
  z.object({
    data: z.array(record),
    meta: z.object({ count: z.number().check(z.int(), z.minimum(0)), nextCursor: z.nullable(z.string()) }),
  });

export const ApiErrorBody = z.object({
  error: z.object({
    code: z.string(),
    message: z.string(),
    details: z.optional(z.nullable(z.unknown())),
  }),
});
export type ApiErrorBody = z.infer<typeof ApiErrorBody>;

export type ApiEnvelope<T> = { data: T };
export type ApiListEnvelope<T> = { data: T[]; meta: { count: number } };
export type ApiPagedEnvelope<T> = { data: T[]; meta: { count: number; nextCursor: string | null } };
