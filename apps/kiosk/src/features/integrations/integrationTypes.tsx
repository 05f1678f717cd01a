// The kinds of external connection, in the order the type choice offers them. Their forms load
// from integrationForms.tsx; the forms take their props from here.
import type { IntegrationType } from "@pellora/contracts";
import { BookOpen, CalendarRange, type LucideIcon, Utensils } from "lucide-react";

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
}

export const integrationTypes: readonly IntegrationTypeInfo[] = [
  {
    type: "webuntis",
    label: TYPE_LABELS.webuntis,
    description: "Stundenplan-Zugang für WebUntis-Schulen",
    icon: CalendarRange,
    routeBase: "/parents/integrations/webuntis",
  },
  {
    type: "lmscloud",
    label: TYPE_LABELS.lmscloud,
    description: "Bücherei-Ausweise für Ausleihen und Rückgabedaten",
    icon: BookOpen,
    routeBase: "/parents/integrations/lmscloud",
  },
  {
    type: "pca_kantine",
    label: TYPE_LABELS.pca_kantine,
    description: "Kantinenkonto für bestellte Mahlzeiten",
    icon: Utensils,
    routeBase: "/parents/integrations/pca-kantine",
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
