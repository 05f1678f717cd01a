// The parent pages of the timetable area need a parent session: without one the kiosk goes to
// the parent sign-in, which leads back afterwards.
import type { ReactNode } from "react";

import { useKioskSessionStore } from "../auth";
import { RedirectToParentLogin } from "../parents";
export function ParentSessionGate({ children }: { children: (token: string) => ReactNode }) {
  const token = useKioskSessionStore((s) => s.sessionToken);
  if (!token) return <RedirectToParentLogin />;
  return children(token);
}
