// The family's connections of one type for the settings forms, read with the kiosk's session.
import type { Integration, IntegrationType } from "@pellora/contracts";

import { useKioskSessionStore } from "../../auth";
import { useIntegrationsQuery } from "../../integrations";
export function useConnections<T extends IntegrationType>(type: T) {
  const token = useKioskSessionStore((s) => s.sessionToken);
  const query = useIntegrationsQuery(token);
  const connections = (query.data ?? []).filter((i): i is Extract<Integration, { type: T }> => i.type === type);
  // The hint shows without a session, or once loading has ended with nothing of this type.
  const showHint = !token || (!query.isLoading && connections.length === 0);
  return { connections, showHint };
}
