// The browser's passkey ceremonies through @simplewebauthn/browser, with a German message where
// the window has no passkey support at all (the kiosk window, for one).
import {
  type AuthenticationResponseJSON,
  browserSupportsWebAuthn,
  type PublicKeyCredentialCreationOptionsJSON,
  type PublicKeyCredentialRequestOptionsJSON,
  type RegistrationResponseJSON,
  startAuthentication,
  startRegistration,
} from "@simplewebauthn/browser";

import { ScreenMessageError } from "../../api/errors";

export const PASSKEYS_UNSUPPORTED =
  "Passkeys sind in diesem Fenster nicht verfügbar. Bitte mit PIN anmelden oder Pellora im Browser öffnen.";

/** True when this window can run passkey ceremonies. */
export function passkeysSupported(): boolean {
  try {
    return browserSupportsWebAuthn();
  } catch {
    return false;
  }
}

function requireSupport(): void {
  if (!passkeysSupported()) throw new ScreenMessageError(PASSKEYS_UNSUPPORTED);
}

/** Runs a sign-in ceremony from the core's request options; the assertion in its JSON form. */
export async function authenticateWithPasskey(options: unknown): Promise<AuthenticationResponseJSON> {
  requireSupport();
  return startAuthentication({ optionsJSON: options as PublicKeyCredentialRequestOptionsJSON });
}

/** Runs a registration ceremony from the core's creation options; the new credential in its JSON form. */
export async function registerPasskey(options: unknown): Promise<RegistrationResponseJSON> {
  requireSupport();
  return startRegistration({ optionsJSON: options as PublicKeyCredentialCreationOptionsJSON });
}
