// Small records shared by the client and record tests.
export const userRecord = {
  id: "u1",
  familyId: "f1",
  displayName: "Anna",
  role: "PARENT",
  active: true,
  permissions: ["admin"],
};

/** A family dashboard with nothing on it. */
export const emptyFamilyDashboard = {
  date: "2026-03-02",
  eventsToday: [],
  upcomingFamilyEvents: [],
  familyTasks: [],
  profiles: [],
  starTotals: [],
  widgets: [],
  summary: { activeProfiles: 0, openFamilyTasks: 0, profileTimeoutSeconds: 120 },
};
