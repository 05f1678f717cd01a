// What the kiosk page tells the core about itself.

import { type CoreHttp } from "./http";

export const kioskApi = (http: CoreHttp) => ({
  /** Reports the page's route; the answer is not read. */
  async setKioskRoute(route: string): Promise<void> {
    await http.request("/kiosk/route", { method: "PUT", body: { route } });
  },
});
