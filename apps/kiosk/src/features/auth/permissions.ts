// The permission names of each person, loaded once per person and page load.
import { useEffect } from "react";
import { create } from "zustand";

import { coreApi } from "../../api/core";
import { useKioskSessionStore } from "./kioskSession";

export interface PermissionState {
  userPermissions: Record<string, string[]>;
  fetchUserPermissions(userId: string): Promise<void>;
  hasPermission(userId: string, name: string): boolean;
  hasAnyPermission(userId: string, names: readonly string[]): boolean;
  hasAllPermissions(userId: string, names: readonly string[]): boolean;
  clearPermissions(): void;
}

/** The person's loaded list; none loaded counts as no permission. */
function listOf(map: Record<string, string[]>, userId: string): string[] {
  return Object.prototype.hasOwnProperty.call(map, userId) ? map[userId]! : [];
}

export const usePermissionStore = create<PermissionState>()((set, get) => ({
  userPermissions: {},
  fetchUserPermissions: async (userId) => {
    const token = useKioskSessionStore.getState().sessionToken;
    let permissions: string[];
    try {
      const dashboard = await coreApi.personalDashboard(userId, token ?? undefined);
      permissions = [...dashboard.user.permissions];
    } catch (error) {
      console.error("Failed to fetch user permissions:", error);
      permissions = [];
    }
    set((state) => ({ userPermissions: { ...state.userPermissions, [userId]: permissions } }));
  },
  hasPermission: (userId, name) => {
    const list = listOf(get().userPermissions, userId);
    return list.includes("admin") || list.includes(name);
  },
  hasAnyPermission: (userId, names) => {
    const list = listOf(get().userPermissions, userId);
    return list.includes("admin") || names.some((n) => list.includes(n));
  },
  hasAllPermissions: (userId, names) => {
    const list = listOf(get().userPermissions, userId);
    return list.includes("admin") || names.every((n) => list.includes(n));
  },
  clearPermissions: () => set({ userPermissions: {} }),
}));

export interface PermissionsView {
  hasPermission(name: string): boolean;
  hasAnyPermission(names: readonly string[]): boolean;
  hasAllPermissions(names: readonly string[]): boolean;
  isLoading: boolean;
}

/** Permission tests bound to one person; loads the person's list when it is missing. */
export function usePermissions(userId: string | null | undefined): PermissionsView {
  const userPermissions = usePermissionStore((s) => s.userPermissions);
  const fetchUserPermissions = usePermissionStore((s) => s.fetchUserPermissions);
  const loaded = userId ? Object.prototype.hasOwnProperty.call(userPermissions, userId) : false;

  useEffect(() => {
    if (userId && !loaded) void fetchUserPermissions(userId);
  }, [userId, loaded, userPermissions, fetchUserPermissions]);

  const store = usePermissionStore.getState();
  return {
    hasPermission: (name) => (userId ? store.hasPermission(userId, name) : false),
    hasAnyPermission: (names) => (userId ? store.hasAnyPermission(userId, names) : false),
    hasAllPermissions: (names) => (userId ? store.hasAllPermissions(userId, names) : false),
    isLoading: Boolean(userId) && !loaded,
  };
}
