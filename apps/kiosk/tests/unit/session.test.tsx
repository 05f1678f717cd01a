import { QueryClientProvider, useMutation, useQuery } from "@tanstack/react-query";
import { act, render, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import * as runtime from "../../src/api/core";
import { PelloraApiError } from "../../src/api/errors";
import { createAppQueryClient, retryDelay } from "../../src/app/queryClient";
import {
  KIOSK_SESSION_ID_KEY,
  LEGACY_KIOSK_SESSION_ID_KEY,
  resolveKioskSessionId,
  useKioskSessionStore,
} from "../../src/features/auth/kioskSession";
import { usePermissions, usePermissionStore } from "../../src/features/auth/permissions";
import { randomUuid } from "../../src/lib/uuid";

const openSession = (scope: "PARENT" | "SELF") => useKioskSessionStore.getState().setSession("tok", "u1", scope);
const session = () => {
  const s = useKioskSessionStore.getState();
  return { token: s.sessionToken, user: s.sessionUserId, scope: s.sessionScope };
};

beforeEach(() => useKioskSessionStore.getState().setSession(null, null, null));

describe("session end on a refused token", () => {
  const refused = (status: number, code: string) => new PelloraApiError("m", status, code, null);

  function QueryProbe({ error }: { error: unknown }) {
    useQuery({ queryKey: ["probe"], queryFn: () => Promise.reject(error), retry: false });
    return null;
  }

  it.each([
    ["401 with any code ends a personal session", refused(401, "SESSION_EXPIRED"), "SELF", true],
    ["401 ends a parent session", refused(401, "UNAUTHORIZED"), "PARENT", true],
    ["403 with UNAUTHORIZED ends it", refused(403, "UNAUTHORIZED"), "PARENT", true],
    ["403 FORBIDDEN keeps it", refused(403, "FORBIDDEN"), "PARENT", false],
    ["a plain PELLORA_API_401 error keeps it", new Error("PELLORA_API_401"), "PARENT", false],
  ] as const)("query: %s", async (_name, error, scope, ends) => {
    openSession(scope);
    const client = createAppQueryClient();
    render(
      <QueryClientProvider client={client}>
        <QueryProbe error={error} />
      </QueryClientProvider>,
    );
    await waitFor(() => expect(client.getQueryState(["probe"])?.status).toBe("error"));
    expect(session()).toEqual(ends ? { token: null, user: null, scope: null } : { token: "tok", user: "u1", scope });
  });

  it("a failed mutation ends the session too", async () => {
    openSession("SELF");
    const client = createAppQueryClient();
    const { result } = renderHook(() => useMutation({ mutationFn: () => Promise.reject(refused(401, "X")) }), {
      wrapper: ({ children }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>,
    });
    await act(async () => {
      await result.current.mutateAsync().catch(() => undefined);
    });
    expect(session().token).toBeNull();
  });

  it("a query's failure ends the session only after its two retries", async () => {
    vi.useFakeTimers();
    try {
      openSession("PARENT");
      const client = createAppQueryClient();
      const queryFn = vi.fn(() => Promise.reject(refused(401, "X")));
      const done = client.fetchQuery({ queryKey: ["retry"], queryFn }).catch(() => undefined);
      await vi.advanceTimersByTimeAsync(999);
      expect(queryFn).toHaveBeenCalledTimes(1);
      expect(session().token).toBe("tok");
      await vi.advanceTimersByTimeAsync(1 + 2000);
      await done;
      expect(queryFn).toHaveBeenCalledTimes(3);
      expect(session().token).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    [0, 1000],
    [1, 2000],
    [4, 16000],
    [5, 30000],
    [9, 30000],
  ])("retry %i waits %i ms", (n, ms) => {
    expect(retryDelay(n)).toBe(ms);
  });

  it("uses the stale time of 10 s and no mutation retries", () => {
    const defaults = createAppQueryClient().getDefaultOptions();
    expect(defaults.queries?.staleTime).toBe(10_000);
    expect(defaults.queries?.retry).toBe(2);
    expect(defaults.mutations?.retry).toBe(false);
  });
});

describe("kiosk session store", () => {
  it.each([
    ["abc", "u1", { token: "abc", user: "u1", scope: "PARENT" }],
    ["", "u1", { token: "", user: "u1", scope: null }],
    [null, null, { token: null, user: null, scope: null }],
  ] as const)("setParentSession(%j, %j)", (token, user, expected) => {
    useKioskSessionStore.getState().setParentSession(token, user);
    expect(session()).toEqual(expected);
  });

  it("never writes the session into storage", () => {
    const before = { ...sessionStorage };
    const beforeLocal = { ...localStorage };
    openSession("PARENT");
    expect({ ...sessionStorage }).toEqual(before);
    expect({ ...localStorage }).toEqual(beforeLocal);
    expect(JSON.stringify({ ...sessionStorage, ...localStorage })).not.toContain("tok");
  });
});

function memoryStorage(initial: Record<string, string> = {}): Storage {
  const data = new Map(Object.entries(initial));
  return {
    get length() {
      return data.size;
    },
    clear: () => data.clear(),
    getItem: (k) => data.get(k) ?? null,
    key: (i) => [...data.keys()][i] ?? null,
    removeItem: (k) => void data.delete(k),
    setItem: (k, v) => void data.set(k, v),
  };
}

describe("kiosk session id", () => {
  const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

  it("is created once and kept on reload", () => {
    const storage = memoryStorage();
    const id = resolveKioskSessionId(storage);
    expect(id).toMatch(UUID);
    expect(storage.getItem(KIOSK_SESSION_ID_KEY)).toBe(id);
    expect(resolveKioskSessionId(storage)).toBe(id);
    expect(resolveKioskSessionId(memoryStorage())).not.toBe(id);
  });

  it("takes over the older key and leaves it", () => {
    const storage = memoryStorage({ [LEGACY_KIOSK_SESSION_ID_KEY]: "old-id" });
    expect(resolveKioskSessionId(storage)).toBe("old-id");
    expect(storage.getItem(KIOSK_SESSION_ID_KEY)).toBe("old-id");
    expect(storage.getItem(LEGACY_KIOSK_SESSION_ID_KEY)).toBe("old-id");
  });

  it("survives storage that refuses everything", () => {
    const broken = memoryStorage();
    broken.getItem = () => {
      throw new Error("denied");
    };
    broken.setItem = () => {
      throw new Error("denied");
    };
    expect(resolveKioskSessionId(broken)).toMatch(UUID);
    expect(resolveKioskSessionId(null)).toMatch(UUID);
  });

  it("builds UUIDs from getRandomValues alone, as on plain-http pages", () => {
    const source = { getRandomValues: (a: Uint8Array) => a.fill(0xff) };
    expect(randomUuid(source)).toBe("ffffffff-ffff-4fff-bfff-ffffffffffff");
    expect(randomUuid(undefined as never)).toMatch(UUID);
  });

  it("falls back to a time-based id without any random source", () => {
    const original = globalThis.crypto;
    vi.stubGlobal("crypto", undefined);
    try {
      expect(resolveKioskSessionId(memoryStorage(), () => 42)).toBe("kiosk-session-42");
    } finally {
      vi.stubGlobal("crypto", original);
    }
  });
});

describe("permissions", () => {
  afterEach(() => usePermissionStore.getState().clearPermissions());

  it.each([
    [["admin"], "hasAnyPermission", [], true],
    [["task.create"], "hasAnyPermission", [], false],
    [["task.create"], "hasAllPermissions", [], true],
    [["task.create"], "hasAllPermissions", ["task.create", "task.verify"], false],
    [["task.create"], "hasAnyPermission", ["task.create", "task.verify"], true],
  ] as const)("%j %s %j -> %s", (list, test, names, expected) => {
    usePermissionStore.setState({ userPermissions: { u1: [...list] } });
    expect(usePermissionStore.getState()[test]("u1", names)).toBe(expected);
  });

  it("a person never loaded has no permission, also for inherited object keys", () => {
    expect(usePermissionStore.getState().hasPermission("constructor", "admin")).toBe(false);
  });

  it("without a person nothing loads and every test is false", () => {
    const { result } = renderHook(() => usePermissions(null));
    expect(result.current.isLoading).toBe(false);
    expect(result.current.hasAnyPermission([])).toBe(false);
    expect(result.current.hasAllPermissions([])).toBe(false);
  });

  it("a failed load leaves an empty list and logs it", async () => {
    const error = new PelloraApiError("m", 500, "HTTP_500", null);
    const spy = vi.spyOn(runtime.coreApi, "personalDashboard").mockRejectedValue(error);
    const log = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { result } = renderHook(() => usePermissions("u9"));
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(usePermissionStore.getState().userPermissions.u9).toEqual([]);
    expect(log).toHaveBeenCalledWith("Failed to fetch user permissions:", error);
    expect(spy).toHaveBeenCalledWith("u9", undefined);
  });

  it("loads with the session token and stores the person's names", async () => {
    openSession("PARENT");
    const spy = vi
      .spyOn(runtime.coreApi, "personalDashboard")
      .mockResolvedValue({ user: { permissions: ["task.verify"] } } as never);
    const { result } = renderHook(() => usePermissions("u2"));
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(spy).toHaveBeenCalledWith("u2", "tok");
    expect(result.current.hasPermission("task.verify")).toBe(true);
    expect(result.current.hasPermission("task.create")).toBe(false);
  });
});
