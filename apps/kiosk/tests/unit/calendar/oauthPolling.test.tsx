// Polling a Google sign-in attempt: an open answer keeps the 1.5 s polling, a final one ends it
// and is heard once, a failed poll does not end it.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import * as runtime from "../../../src/app/runtimeConfig";
import { useOAuthStatus } from "../../../src/features/calendar/manage/useOAuthStatus";

afterEach(cleanup);

const wrapper = ({ children }: { children: ReactNode }) => (
  <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
    {children}
  </QueryClientProvider>
);

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

describe("sign-in status polling", () => {
  it("polls through a failed request and an open answer, stops at EXPIRED and reports it once", async () => {
    const answers: (() => Promise<{ status: string }>)[] = [
      () => Promise.reject(new Error("Netzwerkfehler")),
      () => Promise.resolve({ status: "PENDING" }),
      () => Promise.resolve({ status: "EXPIRED" }),
    ];
    const poll = vi
      .spyOn(runtime.coreApi, "googleCalendarOAuthStatus")
      .mockImplementation(
        () =>
          (answers.shift() ?? (() => Promise.resolve({ status: "EXPIRED" })))() as ReturnType<
            typeof runtime.coreApi.googleCalendarOAuthStatus
          >,
      );
    const onFinal = vi.fn();
    const { result } = renderHook(() => useOAuthStatus("status", "s1", "tok", true, onFinal), { wrapper });
    await waitFor(() => expect(result.current.data?.status).toBe("EXPIRED"), { timeout: 6000 });
    expect(poll).toHaveBeenCalledTimes(3);
    expect(poll).toHaveBeenCalledWith("s1", "tok");
    await sleep(1800);
    expect(poll).toHaveBeenCalledTimes(3);
    expect(onFinal).toHaveBeenCalledTimes(1);
    expect(onFinal).toHaveBeenCalledWith({ status: "EXPIRED" }, "s1");
  });

  it("asks nothing without an attempt or while disabled", async () => {
    const poll = vi.spyOn(runtime.coreApi, "googleCalendarOAuthStatus");
    renderHook(() => useOAuthStatus("status", null, "tok", true), { wrapper });
    renderHook(() => useOAuthStatus("status", "s2", "tok", false), { wrapper });
    await sleep(100);
    expect(poll).not.toHaveBeenCalled();
  });
});
