// A person's face for the camera: the enrollment under way (polled until it ends) and the calls
// that start, confirm, cancel and remove it or change the match threshold.
import { FACE_ENROLLMENT_END_STATES, type FaceEnrollmentSession, type FaceIdentity } from "@pellora/contracts";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";

const ended = (status: string | undefined) =>
  status !== undefined && (FACE_ENROLLMENT_END_STATES as readonly string[]).includes(status);

export function useFaceEnrollment(token: string, userId: string, faces: FaceIdentity[]) {
  const queryClient = useQueryClient();
  const refreshFaces = async () => {
    await queryClient.invalidateQueries({ queryKey: queryKeys.faceIdentities(userId) });
    await queryClient.invalidateQueries({ queryKey: queryKeys.users() });
  };
  const active = faces.filter((f) => f.active);
  const current = active[0] ?? null;

  const [started, setStarted] = useState<FaceEnrollmentSession | null>(null);
  const poll = useQuery({
    queryKey: queryKeys.faceEnrollment(started?.id),
    queryFn: () => coreApi.getFaceEnrollment(started!.id, token),
    enabled: started !== null && !ended(started.status),
    refetchInterval: (query) => (ended(query.state.data?.status) ? false : 1000),
  });
  const session = started ? (poll.data?.id === started.id ? poll.data : started) : null;

  const start = useMutation({
    mutationFn: () => coreApi.startFaceEnrollment(userId, token),
    onSuccess: (s) => setStarted(s),
  });
  const confirm = useMutation({
    mutationFn: (id: string) => coreApi.confirmFaceEnrollment(id, token),
    onSuccess: async () => {
      setStarted(null);
      await refreshFaces();
    },
  });
  const cancel = useMutation({
    mutationFn: (id: string) => coreApi.cancelFaceEnrollment(id, token),
    onSuccess: () => setStarted(null),
  });
  const remove = useMutation({
    mutationFn: () => coreApi.removeFaceIdentities(userId, token),
    onSuccess: refreshFaces,
  });
  const threshold = useMutation({
    mutationFn: (value: number) => coreApi.updateFaceIdentityThreshold(current!.id, value, token),
    onSuccess: refreshFaces,
  });

  return {
    active,
    current,
    templates: active.reduce((sum, f) => sum + f.templateCount, 0),
    /** The enrollment while it is under way; gone once it ended. */
    openSession: session !== null && !ended(session.status) ? session : null,
    start,
    confirm,
    cancel,
    remove,
    threshold,
  };
}
