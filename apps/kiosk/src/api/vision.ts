// Camera settings and status, face identities and face enrollment.
import {
  FaceEnrollmentSession,
  FaceIdentity,
  FaceThresholdInput,
  VisionSettings,
  VisionStatus,
} from "@pellora/contracts";

import {
  checkData,
  checkDataList,
  checkRecord,
  type CoreHttp,
  type Json,
  requiredToken,
  requireObjectData,
} from "./http";
import { buildQuery, seg } from "./query";

export const visionApi = (http: CoreHttp) => ({
  async getVisionSettings(token: string) {
    return checkData(VisionSettings, await http.request("/vision/settings", { headers: requiredToken(token) }));
  },

  async updateVisionSettings(patch: Json, token: string) {
    return checkData(
      VisionSettings,
      await http.request("/vision/settings", { method: "PATCH", body: patch, headers: requiredToken(token) }),
    );
  },

  async getVisionStatus(token: string) {
    return checkData(VisionStatus, await http.request("/vision/status", { headers: requiredToken(token) }));
  },

  async listFaceIdentities(userId: string, token: string) {
    const q = buildQuery([["userId", userId, true]]);
    return checkDataList(
      FaceIdentity,
      await http.request(`/vision/face-identities${q}`, { headers: requiredToken(token) }),
    );
  },

  async startFaceEnrollment(userId: string, token: string) {
    return checkData(
      FaceEnrollmentSession,
      await http.request("/vision/enrollments", { method: "POST", body: { userId }, headers: requiredToken(token) }),
    );
  },

  async getFaceEnrollment(id: string, token: string) {
    return checkData(
      FaceEnrollmentSession,
      await http.request(`/vision/enrollments/${seg(id)}`, { headers: requiredToken(token) }),
    );
  },

  async addFaceEnrollmentSample(
    id: string,
    sample: { embedding: number[]; modelVersion: string; qualityScore: number; pose: string },
    token: string,
  ) {
    const { embedding, modelVersion, qualityScore, pose } = sample;
    return checkData(
      FaceEnrollmentSession,
      await http.request(`/vision/enrollments/${seg(id)}/samples`, {
        method: "POST",
        body: { embedding, modelVersion, qualityScore, pose },
        headers: requiredToken(token),
      }),
    );
  },

  async confirmFaceEnrollment(id: string, token: string) {
    return checkData(
      FaceEnrollmentSession,
      await http.request(`/vision/enrollments/${seg(id)}/confirm`, {
        method: "POST",
        body: { replaceExisting: true },
        headers: requiredToken(token),
      }),
    );
  },

  async cancelFaceEnrollment(id: string, token: string) {
    return checkData(
      FaceEnrollmentSession,
      await http.request(`/vision/enrollments/${seg(id)}/cancel`, { method: "POST", headers: requiredToken(token) }),
    );
  },

  async removeFaceIdentities(userId: string, token: string): Promise<{ removed: number }> {
    const raw = await http.request(`/vision/face-identities/users/${seg(userId)}`, {
      method: "DELETE",
      headers: requiredToken(token),
    });
    const data = requireObjectData("PELLORA_FACE_REMOVE_INVALID", raw, (d) => typeof d.removed === "number");
    return data as { removed: number };
  },

  /** Checks the threshold (0.35 to 0.92) before anything is sent. */
  async updateFaceIdentityThreshold(id: string, matchThreshold: number, token: string) {
    checkRecord(FaceThresholdInput.shape.matchThreshold, matchThreshold);
    return checkData(
      FaceIdentity,
      await http.request(`/vision/face-identities/${seg(id)}/threshold`, {
        method: "PATCH",
        body: { matchThreshold },
        headers: requiredToken(token),
      }),
    );
  },
});
