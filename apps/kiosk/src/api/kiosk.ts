// What the kiosk page tells the core about itself.

import { type CoreHttp, noAnswer } from "./http";

export const kioskApi = (http: CoreHttp) => ({
  /** Reports the page's route; the answer is not read. */
  setKioskRoute: async (route: string): Promise<void> => http.put("/kiosk/route", noAnswer, { body: { route } }),
});
