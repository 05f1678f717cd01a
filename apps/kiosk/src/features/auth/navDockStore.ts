// Whether the board's anchor bar is stuck to the top: the session bar then draws itself compact.
import { create } from "zustand";

export interface NavDockState {
  navDocked: boolean;
  setNavDocked(docked: boolean): void;
}

export const useNavDockStore = create<NavDockState>()((set, get) => ({
  navDocked: false,
  setNavDocked: (docked) => {
    if (get().navDocked !== docked) set({ navDocked: docked });
  },
}));
