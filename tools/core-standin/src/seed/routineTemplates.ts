// The demo family's routine templates: a school-day morning for both children and a weekend
// tidy-up for one, with their steps.
import type { RoutineTemplate } from "@pellora/contracts";

import type { DemoPeople } from "./people";

const STAMP = "2026-01-01T00:00:00.000Z";

export function demoRoutineTemplates(people: DemoPeople): RoutineTemplate[] {
  const { family, members } = people;
  const children = members.filter((m) => m.user.role === "CHILD").map((m) => m.user.id);
  const parent = members.find((m) => m.user.role === "PARENT")?.user.id ?? "user-unknown";
  const template = (
    id: string,
    title: string,
    fields: Partial<RoutineTemplate>,
    steps: [string, boolean][],
  ): RoutineTemplate => ({
    id,
    familyId: family.id,
    title,
    description: null,
    assigneeIds: children,
    recurrenceRule: "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
    verificationRequired: false,
    visibleFromTime: "06:30",
    visibleUntilTime: "07:45",
    active: true,
    createdBy: parent,
    createdAt: STAMP,
    updatedAt: STAMP,
    ...fields,
    steps: steps.map(([stepTitle, required], position) => ({
      id: `${id}-step-${position + 1}`,
      routineTemplateId: id,
      title: stepTitle,
      position,
      required,
    })),
  });
  return [
    template("rt-morning", "Morgenroutine", { description: "Vor der Schule" }, [
      ["Anziehen", true],
      ["Frühstücken", true],
      ["Zähne putzen", true],
      ["Ranzen packen", false],
    ]),
    template(
      "rt-evening",
      "Abendroutine",
      { recurrenceRule: "FREQ=DAILY", visibleFromTime: "18:30", visibleUntilTime: null, verificationRequired: true },
      [
        ["Schlafanzug anziehen", true],
        ["Zähne putzen", true],
        ["Vorlesen", false],
      ],
    ),
    template(
      "rt-weekend",
      "Zimmer aufräumen",
      {
        assigneeIds: children.slice(1, 2),
        recurrenceRule: "FREQ=WEEKLY;BYDAY=SA,SU",
        visibleFromTime: null,
        visibleUntilTime: null,
      },
      [
        ["Spielsachen wegräumen", true],
        ["Bett machen", true],
      ],
    ),
  ];
}
