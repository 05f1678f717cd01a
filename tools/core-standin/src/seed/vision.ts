// The demo family's face identities: the faces the camera can tell apart.
export interface DemoFaceIdentity {
  id: string;
  userId: string;
}

export interface DemoVision {
  faceIdentities: DemoFaceIdentity[];
}

export function demoVision(): DemoVision {
  return {
    faceIdentities: [
      { id: "face-anna", userId: "user-anna" },
      { id: "face-ben", userId: "user-ben" },
      { id: "face-mia", userId: "user-mia" },
      { id: "face-tom", userId: "user-tom" },
    ],
  };
}
