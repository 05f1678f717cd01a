// The demo family's tasks of today: some to do, some done and waiting for a parent, one
// confirmed, one for whoever grabs it first.
import { TZDate } from "@date-fns/tz";
import type { Task } from "@pellora/contracts";

import type { DemoPeople } from "./people";

/** Today's tasks of the demo family, due and stamped on the family's clock around `now`. */
export function demoTasks(people: DemoPeople, now: Date): Task[] {
  const { family, members } = people;
  const zone = family.timezone;
  const parent = members.find((m) => m.user.role === "PARENT")?.user.id ?? "";
  const [first, second] = members.filter((m) => m.user.role === "CHILD").map((m) => m.user.id);
  if (!first || !second) return [];
  const today = new TZDate(now.getTime(), zone);
  const at = (time: string) => {
    const [h, m] = time.split(":").map(Number) as [number, number];
    return new TZDate(today.getFullYear(), today.getMonth(), today.getDate(), h, m, zone).toISOString();
  };
  const morning = at("07:00");
  let n = 0;
  const task = (fields: Partial<Task> & Pick<Task, "titleSnapshot">): Task => ({
    id: `task-${++n}`,
    templateId: null,
    familyId: family.id,
    descriptionSnapshot: null,
    assigneeId: null,
    assigneeIds: [],
    dueAt: null,
    startsAt: null,
    status: "OPEN",
    verificationRequired: true,
    stars: 1,
    completedBy: null,
    verifiedBy: null,
    completedAt: null,
    verifiedAt: null,
    createdAt: morning,
    updatedAt: morning,
    // A parent gave the family every task of the demo.
    createdBy: parent,
    ...fields,
  });
  return [
    // Two tasks show up only from 07:00 on ("Sichtbar ab 07:00"); the others all day.
    task({
      titleSnapshot: "Zimmer aufräumen",
      assigneeId: first,
      assigneeIds: [first],
      stars: 2,
      dueAt: at("18:00"),
      startsAt: morning,
    }),
    task({
      titleSnapshot: "Hausaufgaben machen",
      templateId: "tpl-homework",
      assigneeId: second,
      assigneeIds: [second],
      dueAt: at("17:00"),
    }),
    task({
      titleSnapshot: "Müll rausbringen",
      assigneeId: second,
      assigneeIds: [second],
      status: "COMPLETED",
      completedBy: second,
      completedAt: at("07:30"),
      updatedAt: at("07:30"),
    }),
    task({
      titleSnapshot: "Blumen gießen",
      assigneeId: first,
      assigneeIds: [first],
      stars: 0,
      verificationRequired: false,
      status: "COMPLETED",
      completedBy: first,
      completedAt: at("07:15"),
      updatedAt: at("07:15"),
    }),
    task({
      titleSnapshot: "Tisch decken",
      templateId: "tpl-table",
      assigneeId: first,
      assigneeIds: [first],
      status: "VERIFIED",
      completedBy: first,
      completedAt: at("07:05"),
      verifiedBy: parent,
      verifiedAt: at("07:10"),
      updatedAt: at("07:10"),
    }),
    task({ titleSnapshot: "Spülmaschine ausräumen", assigneeIds: [first, second], stars: 1 }),
    task({
      titleSnapshot: "Hamster füttern",
      assigneeIds: [first, second],
      stars: 0,
      verificationRequired: false,
      startsAt: morning,
    }),
  ];
}
