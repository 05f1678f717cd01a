import { create } from "zustand";

/** Whether the board's anchor bar is docked at the top of the view (the session bar makes room). */
export interface NavDockState {
  navDocked: boolean;
  setNavDocked(docked: boolean): void;
}

export const useNavDockStore = create<NavDockState>()((set) => ({
  navDocked: false,
  setNavDocked: (navDocked) => set({ navDocked }),
}));
