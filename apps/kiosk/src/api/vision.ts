// Camera settings and status, face identities and face enrollment.
import {
  FaceEnrollmentSession,
  FaceIdentity,
  FaceThresholdInput,
  VisionSettings,
  VisionStatus,
} from "@pellora/contracts";

import { checkRecord, type CoreHttp, dataListOnly, dataOnly, type Json, objectData } from "./http";
import { seg } from "./query";

const removedFaces = objectData(
  "PELLORA_FACE_REMOVE_INVALID",
  (d): d is { removed: number } & Json => typeof d.removed === "number",
);

export const visionApi = (http: CoreHttp) => {
  const settings = dataOnly(VisionSettings);
  const enrollment = dataOnly(FaceEnrollmentSession);
  return {
    getVisionSettings: async (token: string) => http.get("/vision/settings", settings, { token }),

    updateVisionSettings: async (patch: Json, token: string) =>
      http.patch("/vision/settings", settings, { body: patch, token }),

    getVisionStatus: async (token: string) => http.get("/vision/status", dataOnly(VisionStatus), { token }),

    listFaceIdentities: async (userId: string, token: string) =>
      http.get("/vision/face-identities", dataListOnly(FaceIdentity), { query: [["userId", userId, true]], token }),

    startFaceEnrollment: async (userId: string, token: string) =>
      http.post("/vision/enrollments", enrollment, { body: { userId }, token }),

    getFaceEnrollment: async (id: string, token: string) =>
      http.get(`/vision/enrollments/${seg(id)}`, enrollment, { token }),

    addFaceEnrollmentSample: async (
      id: string,
      sample: { embedding: number[]; modelVersion: string; qualityScore: number; pose: string },
      token: string,
    ) => {
      const { embedding, modelVersion, qualityScore, pose } = sample;
      return http.post(`/vision/enrollments/${seg(id)}/samples`, enrollment, {
        body: { embedding, modelVersion, qualityScore, pose },
        token,
      });
    },

    confirmFaceEnrollment: async (id: string, token: string) =>
      http.post(`/vision/enrollments/${seg(id)}/confirm`, enrollment, { body: { replaceExisting: true }, token }),

    cancelFaceEnrollment: async (id: string, token: string) =>
      http.post(`/vision/enrollments/${seg(id)}/cancel`, enrollment, { token }),

    removeFaceIdentities: async (userId: string, token: string): Promise<{ removed: number }> =>
      http.delete(`/vision/face-identities/users/${seg(userId)}`, removedFaces, { token }),

    /** Checks the threshold (0.35 to 0.92) before anything is sent. */
    updateFaceIdentityThreshold: async (id: string, matchThreshold: number, token: string) => {
      checkRecord(FaceThresholdInput.shape.matchThreshold, matchThreshold);
      return http.patch(`/vision/face-identities/${seg(id)}/threshold`, dataOnly(FaceIdentity), {
        body: { matchThreshold },
        token,
      });
    },
  };
};
