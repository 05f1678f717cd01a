// What the rest of the front end may use of the auth area; everything else in it is its own.
export { canOpenAdminArea } from "./adminAccess";
export type { EventSocketStatus } from "./kioskSession";
export { useKioskSessionStore } from "./kioskSession";
export { useNavDockStore } from "./navDockStore";
export { useParentAuth } from "./parentAuthContext";
export { ParentLoginPanel } from "./ParentLoginPanel";
export { registerPasskey } from "./passkeyHelper";
export { usePermissions } from "./permissions";
export { useActor } from "./useActor";
