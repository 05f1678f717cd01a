// The kiosk shell's command bridge, present on `window` only inside the shell.

export interface ShellBridge {
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __PELLORA__?: ShellBridge;
  }
}

/** True when the page runs inside the kiosk shell. */
export function isInsideShell(win: Window = window): boolean {
  return win.__PELLORA__ !== undefined && win.__PELLORA__ !== null;
}

/** Calls a native command; rejects with the shell's error text or when the bridge has no invoke. */
export async function invokeShell(
  name: string,
  args: Record<string, unknown> = {},
  win: Window = window,
): Promise<unknown> {
  const bridge = win.__PELLORA__;
  if (!bridge || typeof bridge.invoke !== "function") throw new Error("kiosk shell bridge unavailable");
  return bridge.invoke(name, args);
}
