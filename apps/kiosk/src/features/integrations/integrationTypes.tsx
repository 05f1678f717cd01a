// The kinds of external connection, in the order the type choice offers them; each form is
// loaded on first use.
import type { IntegrationType } from "@pellora/contracts";
import { BookOpen, CalendarRange, type LucideIcon, Utensils } from "lucide-react";
import { type ComponentType, lazy } from "react";

import { TYPE_LABELS } from "./integrationRules";

export interface IntegrationFormProps {
  /** Null for a new connection. */
  integrationId: string | null;
  /** The signed-in parent's session. */
  token: string;
}

export interface IntegrationTypeInfo {
  type: IntegrationType;
  label: string;
  description: string;
  icon: LucideIcon;
  routeBase: string;
  FormComponent: ComponentType<IntegrationFormProps>;
}

export const integrationTypes: readonly IntegrationTypeInfo[] = [
  {
    type: "webuntis",
    label: TYPE_LABELS.webuntis,
    description: "Stundenplan-Zugang für WebUntis-Schulen",
    icon: CalendarRange,
    routeBase: "/parents/integrations/webuntis",
    FormComponent: lazy(() =>
      import("./WebuntisIntegrationFormPage").then((m) => ({ default: m.WebuntisIntegrationFormPage })),
    ),
  },
  {
    type: "lmscloud",
    label: TYPE_LABELS.lmscloud,
    description: "Bücherei-Ausweise für Ausleihen und Rückgabedaten",
    icon: BookOpen,
    routeBase: "/parents/integrations/lmscloud",
    FormComponent: lazy(() =>
      import("./LmscloudIntegrationFormPage").then((m) => ({ default: m.LmscloudIntegrationFormPage })),
    ),
  },
  {
    type: "pca_kantine",
    label: TYPE_LABELS.pca_kantine,
    description: "Kantinenkonto für bestellte Mahlzeiten",
    icon: Utensils,
    routeBase: "/parents/integrations/pca-kantine",
    FormComponent: lazy(() =>
      import("./PcaKantineIntegrationFormPage").then((m) => ({ default: m.PcaKantineIntegrationFormPage })),
    ),
  },
];

/** The type whose route base followed by "/" begins `pathname`, or undefined. */
export function integrationTypeForPath(pathname: string): IntegrationTypeInfo | undefined {
  return integrationTypes.find((t) => pathname.startsWith(`${t.routeBase}/`));
}

/** The type's row; a type missing from the table gets the first row. */
export function integrationTypeInfo(type: string): IntegrationTypeInfo {
  return integrationTypes.find((t) => t.type === type) ?? integrationTypes[0]!;
}

export const editPath = (type: string, id: string) =>
  `${integrationTypeInfo(type).routeBase}/${encodeURIComponent(id)}/edit`;
