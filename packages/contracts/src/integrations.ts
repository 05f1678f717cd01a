// Records of the external connections: the stored connection (never with its secrets), the
// configurations a parent sends, the outcome of a connection test and the canteen's client lookup.
import { z } from "zod/mini";

import { plainName } from "./blocks";

export const IntegrationType = z.enum(["webuntis", "lmscloud", "pca_kantine"]);
export type IntegrationType = z.infer<typeof IntegrationType>;

export const IntegrationStatus = z.enum(["OK", "ERROR", "UNTESTED"]);
export type IntegrationStatus = z.infer<typeof IntegrationStatus>;

const nonEmpty = z.string().check(z.minLength(1));
const count = z.number().check(z.int(), z.minimum(0));

const integrationCommon = {
  id: nonEmpty,
  name: nonEmpty,
  status: IntegrationStatus,
  lastFetchedAt: z.nullable(z.string()),
  lastError: z.nullable(z.string()),
  widgetUsageCount: count,
  createdAt: z.string(),
  updatedAt: z.string(),
};

export const WebuntisIntegration = z.object({
  ...integrationCommon,
  type: z.literal("webuntis"),
  schoolUrl: nonEmpty,
  school: nonEmpty,
  username: z.string(),
  hasPassword: z.boolean(),
  hasMobileKey: z.boolean(),
  className: z.nullable(z.string()),
});
export const LmscloudIntegration = z.object({
  ...integrationCommon,
  type: z.literal("lmscloud"),
  portalUrl: nonEmpty,
  login: z.string(),
  hasPassword: z.boolean(),
});
export const PcaKantineIntegration = z.object({
  ...integrationCommon,
  type: z.literal("pca_kantine"),
  schoolNumber: z.nullable(z.string()),
  portalUrl: z.nullable(z.string()),
  clientId: z.nullable(z.number().check(z.int(), z.positive())),
  username: z.string(),
  hasPassword: z.boolean(),
});

/** A stored connection; it carries only whether a password or key is set, never the secret itself. */
export const Integration = z.discriminatedUnion("type", [
  WebuntisIntegration,
  LmscloudIntegration,
  PcaKantineIntegration,
]);
export type Integration = z.infer<typeof Integration>;
export type WebuntisIntegration = z.infer<typeof WebuntisIntegration>;
export type LmscloudIntegration = z.infer<typeof LmscloudIntegration>;
export type PcaKantineIntegration = z.infer<typeof PcaKantineIntegration>;

export const IntegrationDeleteResult = z.object({ id: nonEmpty, widgetUsageCount: count });
export type IntegrationDeleteResult = z.infer<typeof IntegrationDeleteResult>;

// Configurations, checked before sending: texts are trimmed first (passwords are not), and the
// trimmed values are what is sent. The messages are shown to the parent as they are.
/** A trimmed text of `min` to `max` characters; `subject` names it ("Der Name"), `ask` asks for it. */
const trimmed = (subject: string, ask: string, min: number, max: number) =>
  z
    .string()
    .check(
      z.trim(),
      z.minLength(min, min <= 1 ? `Bitte ${ask} eingeben.` : `${subject} braucht mindestens ${min} Zeichen.`),
      z.maxLength(max, `${subject} darf höchstens ${max} Zeichen haben.`),
    );
const password = z
  .string()
  .check(
    z.minLength(1, "Bitte ein Passwort eingeben."),
    z.maxLength(200, "Das Passwort darf höchstens 200 Zeichen haben."),
  );
const connectionName = trimmed("Der Name", "einen Namen", 1, 80);
const username = trimmed("Der Benutzername", "einen Benutzernamen", 1, 100);

export const WebuntisIntegrationConfig = z.object({
  name: connectionName,
  schoolUrl: trimmed("Die Schul-URL", "die Schul-URL", 3, 200),
  school: trimmed("Das Schul-Kürzel", "das Schul-Kürzel", 1, 100),
  username,
  password: z.optional(password),
  mobileKey: z.optional(
    z
      .string()
      .check(
        z.trim(),
        z.minLength(8, "Der Mobile-Schlüssel braucht mindestens 8 Zeichen."),
        z.maxLength(64, "Der Mobile-Schlüssel darf höchstens 64 Zeichen haben."),
      ),
  ),
  clearMobileKey: z.optional(z.boolean()),
});
export type WebuntisIntegrationConfig = z.infer<typeof WebuntisIntegrationConfig>;

export const LmscloudIntegrationConfig = z.object({
  name: connectionName,
  portalUrl: trimmed("Die Portal-URL", "die Portal-URL", 3, 200),
  login: trimmed("Benutzername oder Ausweisnummer", "Benutzername oder Ausweisnummer", 1, 100),
  password: z.optional(password),
});
export type LmscloudIntegrationConfig = z.infer<typeof LmscloudIntegrationConfig>;

export const PCA_KANTINE_SCHOOL_NUMBER_OR_PORTAL_URL_REQUIRED = "PCA_KANTINE_SCHOOL_NUMBER_OR_PORTAL_URL_REQUIRED";

export const PcaKantineIntegrationConfig = z
  .object({
    name: connectionName,
    schoolNumber: z.optional(
      z.string().check(z.trim(), z.maxLength(80, "Die Schul-Nr. darf höchstens 80 Zeichen haben.")),
    ),
    portalUrl: z.optional(
      z.string().check(z.trim(), z.maxLength(200, "Die Portal-URL darf höchstens 200 Zeichen haben.")),
    ),
    clientId: z.optional(
      z
        .number()
        .check(z.int("Die Client-ID muss eine ganze Zahl sein."), z.positive("Die Client-ID muss positiv sein.")),
    ),
    username,
    password: z.optional(password),
  })
  .check(
    z.superRefine((config, ctx) => {
      if (!config.schoolNumber && !config.portalUrl) {
        ctx.addIssue({
          code: "custom",
          path: ["schoolNumber"],
          message: PCA_KANTINE_SCHOOL_NUMBER_OR_PORTAL_URL_REQUIRED,
        });
      }
    }),
  );
export type PcaKantineIntegrationConfig = z.infer<typeof PcaKantineIntegrationConfig>;

export const IntegrationConfigByType = {
  webuntis: WebuntisIntegrationConfig,
  lmscloud: LmscloudIntegrationConfig,
  pca_kantine: PcaKantineIntegrationConfig,
} as const;

export const IntegrationCreateInput = z.object({ type: IntegrationType, config: z.unknown() });
export const IntegrationUpdateInput = z.object({
  name: z.optional(plainName(1, 80)),
  config: z.optional(z.unknown()),
});

// The outcome of a connection test, one shape per kind of service.
export const TimetableTestResult = z.object({
  ok: z.boolean(),
  personResolved: z.boolean(),
  lessonCount: count,
  error: z.nullable(z.string()),
});
export const LibraryTestResult = z.object({ ok: z.boolean(), loanCount: count, error: z.nullable(z.string()) });
export const CanteenTestResult = z.object({
  ok: z.boolean(),
  orderedMealCount: count,
  orderedMeals: z.array(z.object({ date: nonEmpty, title: nonEmpty, childName: z.optional(z.nullable(nonEmpty)) })),
  username: z.optional(z.nullable(z.string())),
  firstName: z.optional(z.nullable(z.string())),
  lastName: z.optional(z.nullable(z.string())),
  error: z.nullable(z.string()),
});
/** The first of the three shapes that fits, in this order. */
export const IntegrationTestResult = z.union([TimetableTestResult, LibraryTestResult, CanteenTestResult]);
export type IntegrationTestResult = z.infer<typeof IntegrationTestResult>;
export type TimetableTestResult = z.infer<typeof TimetableTestResult>;
export type LibraryTestResult = z.infer<typeof LibraryTestResult>;
export type CanteenTestResult = z.infer<typeof CanteenTestResult>;

export const PcaKantineClientIdInput = z.object({
  schoolNumber: z.string().check(z.trim(), z.minLength(1, "Bitte eine Schul-Nr. eingeben."), z.maxLength(80)),
});
export const PcaKantineClientInfo = z.object({
  schoolNumber: nonEmpty,
  clientId: z.number().check(z.int(), z.positive()),
  agencyName: z.nullable(z.string()),
  clientDomain: z.nullable(z.string()),
});
export type PcaKantineClientInfo = z.infer<typeof PcaKantineClientInfo>;
