// Feeds the family's time zone from the family record to the date helpers, on every page.
import { useQuery } from "@tanstack/react-query";
import { useEffect } from "react";

import { coreApi } from "../api/core";
import { queryKeys } from "../api/queryKeys";
import { setFamilyZone } from "../lib/familyZone";

export function FamilyZoneSource() {
  const setup = useQuery({ queryKey: queryKeys.setup(), queryFn: () => coreApi.setupStatus() });
  const zone = setup.data?.family?.timezone;
  useEffect(() => {
    if (setup.isSuccess) setFamilyZone(zone);
  }, [setup.isSuccess, zone]);
  return null;
}
