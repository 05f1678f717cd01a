// Small records shared by the client and record tests.
export const userRecord = {
  id: "u1",
  familyId: "f1",
  displayName: "Anna",
  role: "PARENT",
  active: true,
  permissions: ["admin"],
};
