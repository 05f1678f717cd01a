import { describe, expect, it } from "vitest";

import {
  AvatarValue,
  BackupEntry,
  Colour,
  CoreUpdateInstallStatus,
  DateTime,
  DEFAULT_FACE_MATCH_THRESHOLD,
  FaceTemplate,
  FaceThresholdInput,
  GoogleAuthStart,
  GoogleCalendarCandidate,
  LocalDate,
  PERMISSION_NAMES,
  Pin,
  Profile,
  RoutineInstance,
  RoutineStep,
  TaskTemplateInput,
  User,
  UtcDateTime,
  VisionHealth,
} from "../src";

const user = {
  id: "u1",
  familyId: "f1",
  displayName: "Anna",
  role: "PARENT",
  active: true,
  permissions: ["admin"],
};

describe("User", () => {
  it("fills theme, avatar and pinConfigured when missing", () => {
    expect(User.parse(user)).toMatchObject({ theme: "SYSTEM", avatar: null, pinConfigured: false, color: null });
  });

  it.each([
    ["a permission outside the list", { permissions: ["root"] }],
    ["a three-digit colour", { color: "#FFF" }],
    ["a colour with a letter beyond F", { color: "#FFFFFG" }],
    ["an empty name", { displayName: "" }],
    ["a name of 81 characters", { displayName: "x".repeat(81) }],
    ["an unknown role", { role: "ADMIN" }],
    ["a bad avatar code", { avatar: "short" }],
  ])("fails with %s", (_name, change) => {
    expect(User.safeParse({ ...user, ...change }).success).toBe(false);
  });

  it("drops unknown fields", () => {
    expect(User.parse({ ...user, secret: 1 })).not.toHaveProperty("secret");
  });
});

describe("Profile", () => {
  const profile = {
    id: "u1",
    displayName: "A",
    role: "CHILD",
    avatar: "rocket",
    color: "#aabbcc",
    active: true,
    starTotal: 0,
  };
  it("accepts exactly its fields", () => {
    expect(Profile.safeParse(profile).success).toBe(true);
  });
  it.each([
    ["one field more", { ...profile, email: "x" }],
    ["negative stars", { ...profile, starTotal: -1 }],
    ["fractional stars", { ...profile, starTotal: 1.5 }],
  ])("fails with %s", (_name, value) => {
    expect(Profile.safeParse(value).success).toBe(false);
  });
});

describe("building blocks", () => {
  it.each([
    ["2024-02-29T10:00:00+01:00", true],
    ["2025-02-29T10:00:00Z", false],
    ["2024-02-29T10:00Z", false],
    ["2024-04-31T10:00:00Z", false],
    ["2000-02-29T00:00:00Z", true],
    ["1900-02-29T00:00:00Z", false],
    ["2024-01-01T23:59:59.123456Z", true],
    ["2024-01-01T24:00:00Z", false],
    ["2024-01-01T10:00:00+24:00", false],
    ["2024-01-01T10:00:00+0100", false],
    ["2024-13-01T10:00:00Z", false],
    ["2024-01-01 10:00:00Z", false],
  ])("date-time %s -> %s", (text, ok) => {
    expect(DateTime.safeParse(text).success).toBe(ok);
  });

  it.each([
    ["2024-01-01T10:00:00Z", true],
    ["2024-01-01T10:00:00+00:00", false],
  ])("UTC date-time %s -> %s", (text, ok) => {
    expect(UtcDateTime.safeParse(text).success).toBe(ok);
  });

  it.each([
    ["0123", true],
    ["12345678", true],
    ["123", false],
    ["123456789", false],
    ["12a4", false],
    ["١٢٣٤", false],
  ])("PIN %s -> %s", (text, ok) => {
    expect(Pin.safeParse(text).success).toBe(ok);
  });

  it.each([
    ["smile", true],
    ["game", true],
    ["aB3dE5gH9jK1mN0", true],
    ["aB3dE5gH9jK1mN", false],
    ["aB3dE5gH9jK1mN0-", false],
    ["Smile", false],
  ])("avatar %s -> %s", (text, ok) => {
    expect(AvatarValue.safeParse(text).success).toBe(ok);
  });

  it.each([
    ["#a1B2c3", true],
    ["#a1B2c", false],
    ["a1B2c3", false],
  ])("colour %s -> %s", (text, ok) => {
    expect(Colour.safeParse(text).success).toBe(ok);
  });

  it("local dates check the form only", () => {
    expect(LocalDate.safeParse("2024-99-99").success).toBe(true);
    expect(LocalDate.safeParse("2024-1-01").success).toBe(false);
  });

  it("has the 37 permission names", () => {
    expect(PERMISSION_NAMES).toHaveLength(37);
    expect(new Set(PERMISSION_NAMES).size).toBe(37);
  });
});

describe("task template input", () => {
  it("trims texts before their bounds and fills defaults", () => {
    expect(TaskTemplateInput.parse({ title: "  Zimmer  " })).toEqual({
      title: "Zimmer",
      verificationRequired: false,
      priority: "NORMAL",
      active: true,
    });
    expect(TaskTemplateInput.safeParse({ title: "   " }).success).toBe(false);
  });
});

describe("vision records", () => {
  const template = { faceIdentityId: "face_u1", modelVersion: "m1", embedding: [0.6, 0.8] };

  it.each([
    ["a template without a threshold", template, true],
    ["a template with threshold 1", { ...template, matchThreshold: 1 }, true],
    ["an empty embedding", { ...template, embedding: [] }, false],
    ["an infinite value in the embedding", { ...template, embedding: [Infinity] }, false],
    ["a text in the embedding", { ...template, embedding: ["0.5"] }, false],
    ["a threshold of null", { ...template, matchThreshold: null }, false],
    ["a threshold above 1", { ...template, matchThreshold: 1.5 }, false],
  ])("FaceTemplate: %s passes: %s", (_name, value, passes) => {
    expect(FaceTemplate.safeParse(value).success).toBe(passes);
  });

  it.each([
    [0.35, true],
    [DEFAULT_FACE_MATCH_THRESHOLD, true],
    [0.34, false],
    [DEFAULT_FACE_MATCH_THRESHOLD + 0.01, false],
  ])("a parent's threshold of %s passes: %s", (matchThreshold, passes) => {
    expect(FaceThresholdInput.safeParse({ matchThreshold }).success).toBe(passes);
  });

  it("health carries the sidecar's state, and only a known mode", () => {
    const vision = {
      serviceConnected: true,
      status: "READY",
      mode: "IDENTIFICATION",
      cameraConnected: true,
      lastSeenAt: null,
    };
    expect(VisionHealth.safeParse(vision).success).toBe(true);
    expect(VisionHealth.safeParse({ ...vision, mode: "SLEEP" }).success).toBe(false);
  });
});

describe("plain texts of the core's records", () => {
  const AT = "2026-03-02T06:00:00Z";
  const step = {
    id: "s1",
    routineInstanceId: "r1",
    stepTemplateId: null,
    titleSnapshot: "Zähne putzen",
    position: 1,
    required: true,
    completed: false,
    completedAt: null,
  };
  const routine = {
    id: "r1",
    routineTemplateId: null,
    familyId: "f1",
    assigneeId: "u1",
    titleSnapshot: "Morgenroutine",
    scheduledFor: AT,
    status: "OPEN",
    verificationRequired: false,
    visibleFromTime: null,
    visibleUntilTime: null,
    startedAt: null,
    completedAt: null,
    verifiedAt: null,
    completedBy: null,
    verifiedBy: null,
    visibilityState: "active",
    createdAt: AT,
    updatedAt: AT,
    steps: [step],
  };
  const install = { phase: "idle", phaseText: "", targetVersion: null, restartRequired: false, error: null };
  const backup = { fileName: "b1.json", filePath: "backups/b1.json", createdAt: AT };
  const google = { authUrl: "https://accounts.example/auth", state: "s1", redirectUri: "http://127.0.0.1/cb" };
  const candidate = { id: "c1", name: "Familie", color: null, readOnly: false, provider: "GOOGLE" };

  it.each([
    ["a routine's title", RoutineInstance, routine, { titleSnapshot: "" }],
    ["a step's title", RoutineInstance, routine, { steps: [{ ...step, titleSnapshot: "" }] }],
    ["a step's title, alone", RoutineStep, step, { titleSnapshot: "" }],
    ["an install phase", CoreUpdateInstallStatus, install, { phase: "" }],
    ["a backup's file name", BackupEntry, backup, { fileName: "" }],
    ["a backup's path", BackupEntry, backup, { filePath: "" }],
    ["the sign-in address", GoogleAuthStart, google, { authUrl: "" }],
    ["a Google calendar's id", GoogleCalendarCandidate, candidate, { id: "" }],
  ] as const)("%s may be empty", (_name, record, valid, change) => {
    expect(record.safeParse(valid).success).toBe(true);
    expect(record.safeParse({ ...valid, ...change }).success).toBe(true);
  });
});
