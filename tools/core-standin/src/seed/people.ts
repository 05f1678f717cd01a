// The demo family: its four persons, their PINs and stars.
import type { Family, User } from "@pellora/contracts";

export interface DemoMember {
  user: User;
  pin: string | null;
  starTotal: number;
}

export interface DemoPeople {
  family: Family;
  members: DemoMember[];
}

/**
 * Each person's own look as a stored avatar code (see the kiosk's avatar codec): Anna with long
 * brown hair, Ben with short hair, glasses and a light beard, Mia with red curls, Tom with a blond
 * crop; the children have no beard and only Ben wears glasses.
 */
export const DEMO_AVATARS = {
  anna: "07l0040412053a3",
  ben: "08w2051528023a3",
  mia: "0ac000003c357c3",
  tom: "09v00202490a3a3",
} as const;

export function demoPeople(): DemoPeople {
  const familyId = "family-demo";
  const member = (
    id: string,
    displayName: string,
    role: User["role"],
    avatar: User["avatar"],
    color: string,
    permissions: User["permissions"],
    pin: string | null,
    starTotal: number,
  ): DemoMember => ({
    user: {
      id,
      familyId,
      displayName,
      role,
      avatar,
      color,
      theme: "SYSTEM",
      backgroundColor: null,
      active: true,
      permissions,
      pinConfigured: pin !== null,
    },
    pin,
    starTotal,
  });
  return {
    family: { id: familyId, name: "Familie Beispiel", timezone: "Europe/Berlin", locale: "de-DE" },
    members: [
      member(
        "user-anna",
        "Anna",
        "PARENT",
        DEMO_AVATARS.anna,
        "#2563EB",
        ["admin", "admin.runtimeRestart", "admin.runtimeShutdown"],
        "1234",
        0,
      ),
      member(
        "user-ben",
        "Ben",
        "PARENT",
        DEMO_AVATARS.ben,
        "#16A34A",
        ["profile.manage", "task.create", "task.verify"],
        "5678",
        0,
      ),
      member(
        "user-mia",
        "Mia",
        "CHILD",
        DEMO_AVATARS.mia,
        "#DB2777",
        ["task.complete", "task.claim", "task.createSelf", "timetable.edit", "profile.manage"],
        null,
        12,
      ),
      member(
        "user-tom",
        "Tom",
        "CHILD",
        DEMO_AVATARS.tom,
        "#EA580C",
        [
          "task.complete",
          "task.claim",
          "task.createSelf",
          "task.verifyOwnCreated",
          "profile.manage",
          "profile.pin.change",
        ],
        "2468",
        7,
      ),
    ],
  };
}
