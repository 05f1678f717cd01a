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
        "sun",
        "#2563EB",
        ["admin", "admin.runtimeRestart", "admin.runtimeShutdown"],
        "1234",
        0,
      ),
      member(
        "user-ben",
        "Ben",
        "PARENT",
        "book",
        "#16A34A",
        ["profile.manage", "task.create", "task.verify"],
        "5678",
        0,
      ),
      member(
        "user-mia",
        "Mia",
        "CHILD",
        "star",
        "#DB2777",
        ["task.complete", "task.claim", "task.createSelf", "timetable.edit", "profile.manage"],
        null,
        12,
      ),
      member(
        "user-tom",
        "Tom",
        "CHILD",
        "rocket",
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
