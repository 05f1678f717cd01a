import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { coreApi } from "../../../src/api/core";
import { ApiValidationError, PelloraApiError } from "../../../src/api/errors";
import {
  enrollmentReasonText,
  failureText,
  passkeyDeviceText,
  passkeyTransportText,
  poseText,
} from "../../../src/features/access/accessTexts";
import { PersonAccessPage } from "../../../src/features/access/PersonAccessPage";
import * as passkeyHelper from "../../../src/features/auth/passkeyHelper";
import { renderRoute, signIn } from "../renderRoute";

vi.setConfig({ testTimeout: 20_000 });

describe("texts of the identification page", () => {
  it.each([
    ["FRONTAL", "Geradeaus"],
    ["LEFT", "Leicht links"],
    ["RIGHT", "Leicht rechts"],
    [null, "-"],
  ])("pose %s reads %s", (pose, text) => expect(poseText(pose)).toBe(text));

  it.each([
    [null, "-"],
    ["face_count_not_one", "Bitte nur eine Person vor die Kamera."],
    ["face_quality_rejected", "Mehr Licht, näher an die Kamera, ruhig halten."],
    ["face_too_small", "Bitte näher an die Kamera."],
    ["face_too_dark", "Bitte mehr Licht aufs Gesicht."],
    ["face_too_blurry", "Bitte Kopf ruhig halten."],
    ["empty_face_crop", "Bitte Gesicht mittig vor die Kamera."],
    ["model_version_mismatch", "Vision Modell passt nicht zur Session."],
    ["camera_busy", "camera_busy"],
    ["toString", "toString"],
  ])("reason %s reads %s", (reason, text) => expect(enrollmentReasonText(reason)).toBe(text));

  it.each([
    ["multiDevice", true, "Synchronisiert"],
    ["multiDevice", false, "Multi-Device"],
    ["singleDevice", true, "Dieses Gerät"],
    [null, true, "Backup"],
    [null, false, "Credential"],
  ] as const)("device %s backed up %s reads %s", (deviceType, backedUp, text) =>
    expect(passkeyDeviceText({ deviceType, backedUp })).toBe(text),
  );

  it.each([
    [["hybrid", "usb"], "Smartphone, USB"],
    [["internal"], "Plattform"],
    [[], "Transport unbekannt"],
  ])("transports %j read %s", (transports, text) => expect(passkeyTransportText(transports)).toBe(text));

  it.each([
    [new PelloraApiError("Abgelehnt", 403, "FORBIDDEN", null), "Abgelehnt"],
    // A refusal in the browser, in the browser's words as the passkey helper passes them on.
    [
      Object.assign(new Error("The operation either timed out or was not allowed."), { name: "NotAllowedError" }),
      "The operation either timed out or was not allowed.",
    ],
    [new Error("WebAuthn is not supported in this browser"), "WebAuthn is not supported in this browser"],
    [new ApiValidationError([{ path: ["verified"], message: "Invalid input" } as never]), "verified: Invalid input"],
    [new TypeError("Failed to fetch"), "Der Core ist nicht erreichbar."],
    [new PelloraApiError("PELLORA_API_500", 500, "HTTP_500", null), "Aktion fehlgeschlagen."],
    [new Error(""), "Aktion fehlgeschlagen."],
    [{}, "Aktion fehlgeschlagen."],
    ["kaputt", "Aktion fehlgeschlagen."],
  ])("failure %s reads %s", (error, text) => expect(failureText(error)).toBe(text));
});

const user = (id: string, displayName: string, role: "PARENT" | "CHILD") => ({ id, displayName, role }) as never;
const face = (id: string, matchThreshold: number, templateCount: number) =>
  ({
    id,
    familyId: "f",
    userId: "user-x",
    modelVersion: `model-${id}`,
    matchThreshold,
    templateCount,
    active: true,
    createdAt: "2026-03-02T10:00:00Z",
    updatedAt: "2026-03-02T10:00:00Z",
  }) as never;

beforeEach(() => {
  signIn("user-anna", "PARENT");
  vi.spyOn(coreApi, "listUsers").mockResolvedValue([
    user("user-anna", "Anna", "PARENT"),
    user("user-mia", "Mia", "CHILD"),
  ]);
});
afterEach(() => {
  cleanup();
  signIn(null, null);
});

const openFor = (userId: string) =>
  renderRoute("/parent/profiles/:userId/access", <PersonAccessPage />, `/parent/profiles/${userId}/access`);

describe("identification page", () => {
  it("a child: no passkeys card and no passkey request", async () => {
    vi.spyOn(coreApi, "listFaceIdentities").mockResolvedValue([]);
    const passkeys = vi.spyOn(coreApi, "listPasskeys");
    openFor("user-mia");
    await waitFor(() => expect(screen.getByTestId("profile-access-heading").textContent).toBe("Mia"));
    expect(screen.queryByTestId("passkeys-section")).toBeNull();
    expect(passkeys).not.toHaveBeenCalled();
  });

  it("two active faces: their count and templates, threshold and model of the first, which the form changes", async () => {
    vi.spyOn(coreApi, "listFaceIdentities").mockResolvedValue([face("f1", 0.61, 2), face("f2", 0.5, 3)]);
    const save = vi.spyOn(coreApi, "updateFaceIdentityThreshold").mockResolvedValue(face("f1", 0.7, 2));
    openFor("user-mia");
    await waitFor(() => expect(screen.getByTestId("face-count").dataset.value).toBe("2"));
    const rows = [...screen.getByTestId("face-status-panel").children].map((r) => (r as HTMLElement).dataset.value);
    expect(rows).toEqual(["Eingerichtet", "2", "5", "0.6100", "model-f1"]);
    expect(screen.getByTestId("face-enroll-button").textContent).toBe("Gesicht neu einlernen");
    const input = screen.getByTestId("face-threshold-input") as HTMLInputElement;
    expect(input.value).toBe("0.61");
    fireEvent.change(input, { target: { value: "0.7" } });
    fireEvent.submit(screen.getByTestId("face-threshold-form"));
    await waitFor(() => expect(save).toHaveBeenCalledWith("f1", 0.7, "token-user-anna"));
  });

  it("an enrollment reported as EXPIRED vanishes with that poll, and no further poll follows", async () => {
    vi.spyOn(coreApi, "listFaceIdentities").mockResolvedValue([]);
    const session = {
      id: "enr-1",
      userId: "user-mia",
      status: "ACTIVE",
      expiresAt: "2026-03-02T10:05:00Z",
      requiredSamples: 3,
      acceptedSamples: 0,
      rejectedSamples: 0,
      modelVersion: "m",
      currentPose: "FRONTAL",
      lastRejectedReason: null,
    } as const;
    vi.spyOn(coreApi, "startFaceEnrollment").mockResolvedValue(session);
    const poll = vi.spyOn(coreApi, "getFaceEnrollment").mockResolvedValue({ ...session, status: "EXPIRED" });
    openFor("user-mia");
    fireEvent.click(await screen.findByTestId("face-enroll-button"));
    await screen.findByTestId("face-enrollment-card");
    await waitFor(() => expect(screen.queryByTestId("face-enrollment-card")).toBeNull());
    const calls = poll.mock.calls.length;
    await new Promise((r) => setTimeout(r, 1500));
    expect(poll.mock.calls.length).toBe(calls);
  });

  it.each([
    [
      "the core refuses the start",
      () =>
        vi
          .spyOn(coreApi, "beginPasskeyRegistration")
          .mockRejectedValue(new PelloraApiError("Zu viele Passkeys.", 409, "LIMIT", null)),
      "Zu viele Passkeys.",
    ],
    [
      "the person refuses in the browser",
      () =>
        vi
          .spyOn(passkeyHelper, "registerPasskey")
          .mockRejectedValue(
            Object.assign(new Error("The operation either timed out or was not allowed."), { name: "NotAllowedError" }),
          ),
      "The operation either timed out or was not allowed.",
    ],
    [
      "the core's answer has the wrong shape",
      () =>
        vi
          .spyOn(coreApi, "verifyPasskeyRegistration")
          .mockRejectedValue(new ApiValidationError([{ path: ["credentialId"], message: "Invalid input" } as never])),
      "credentialId: Invalid input",
    ],
    [
      "the helper fails without a message",
      () => vi.spyOn(passkeyHelper, "registerPasskey").mockRejectedValue(new Error("")),
      "Aktion fehlgeschlagen.",
    ],
  ])("adding a passkey when %s: its line, and the list stays", async (_name, arrange, text) => {
    vi.spyOn(coreApi, "listFaceIdentities").mockResolvedValue([]);
    const list = vi.spyOn(coreApi, "listPasskeys").mockResolvedValue([]);
    vi.spyOn(coreApi, "beginPasskeyRegistration").mockResolvedValue({ ceremonyId: "c1", options: { challenge: "x" } });
    vi.spyOn(passkeyHelper, "registerPasskey").mockResolvedValue({ id: "cred" } as never);
    vi.spyOn(coreApi, "verifyPasskeyRegistration").mockResolvedValue({
      verified: true,
      credentialId: "cred",
      userId: "user-anna",
    });
    arrange();
    openFor("user-anna");
    await screen.findByText("Keine Passkeys.");
    fireEvent.click(screen.getByTestId("profile-passkey-other-button"));
    await waitFor(() => expect(screen.getByTestId("profile-passkey-status").textContent).toBe(text));
    expect(list).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["", undefined],
    ["   ", undefined],
    ["  Flur ", "Flur"],
  ])("a passkey named %j is sent with the label %j", async (name, label) => {
    vi.spyOn(coreApi, "listFaceIdentities").mockResolvedValue([]);
    vi.spyOn(coreApi, "listPasskeys").mockResolvedValue([]);
    vi.spyOn(coreApi, "beginPasskeyRegistration").mockResolvedValue({ ceremonyId: "c1", options: { challenge: "x" } });
    vi.spyOn(passkeyHelper, "registerPasskey").mockResolvedValue({ id: "cred" } as never);
    const verify = vi
      .spyOn(coreApi, "verifyPasskeyRegistration")
      .mockResolvedValue({ verified: true, credentialId: "cred", userId: "user-anna" });
    openFor("user-anna");
    await screen.findByText("Keine Passkeys.");
    fireEvent.change(screen.getByTestId("passkey-name-input"), { target: { value: name } });
    fireEvent.click(screen.getByTestId("profile-passkey-other-button"));
    await waitFor(() => expect(screen.getByTestId("profile-passkey-status").textContent).toBe("Passkey gespeichert."));
    const sent = verify.mock.calls[0]![0];
    expect(sent.label).toBe(label);
    expect("label" in sent).toBe(label !== undefined);
  });
});
