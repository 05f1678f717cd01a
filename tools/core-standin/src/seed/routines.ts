// The demo family's routine templates: a morning and an evening routine per child and a short
// evening round for a parent. The routines of a day are made from them on first use.
import type { RoutineTemplate } from "@pellora/contracts";

import type { DemoPeople } from "./people";

const STAMP = "2026-01-01T00:00:00.000Z";

export function demoRoutineTemplates(people: DemoPeople): RoutineTemplate[] {
  const { family, members } = people;
  const byName = (name: string) => members.find((m) => m.user.displayName === name)?.user.id;
  const mia = byName("Mia");
  const tom = byName("Tom");
  const anna = byName("Anna");
  const templates: RoutineTemplate[] = [];
  const parent = members.find((m) => m.user.role === "PARENT")?.user.id ?? "user-unknown";
  const template = (
    id: string,
    assigneeId: string | undefined,
    title: string,
    fields: Pick<RoutineTemplate, "verificationRequired" | "visibleFromTime" | "visibleUntilTime">,
    steps: readonly (string | [string, "optional"])[],
  ) => {
    if (!assigneeId) return;
    templates.push({
      id,
      familyId: family.id,
      title,
      description: null,
      assigneeIds: [assigneeId],
      recurrenceRule: "FREQ=DAILY",
      active: true,
      createdBy: parent,
      createdAt: STAMP,
      updatedAt: STAMP,
      ...fields,
      steps: steps.map((step, i) => ({
        id: `${id}-step-${i + 1}`,
        routineTemplateId: id,
        title: typeof step === "string" ? step : step[0],
        position: i,
        required: typeof step === "string",
      })),
    });
  };
  template(
    "rtpl-mia-morning",
    mia,
    "Morgenroutine",
    { verificationRequired: true, visibleFromTime: "06:00", visibleUntilTime: "08:00" },
    ["Aufstehen und Bett machen", "Zähne putzen", "Anziehen", "Frühstücken", "Schulranzen packen"],
  );
  template(
    "rtpl-mia-evening",
    mia,
    "Abendroutine",
    { verificationRequired: false, visibleFromTime: "18:00", visibleUntilTime: null },
    ["Schlafanzug anziehen", "Zähne putzen", "Kleidung für morgen rauslegen", ["Vorlesen", "optional"]],
  );
  template(
    "rtpl-tom-morning",
    tom,
    "Morgenroutine",
    { verificationRequired: true, visibleFromTime: null, visibleUntilTime: null },
    ["Zähne putzen", "Anziehen", "Frühstücken", ["Pflanzen gießen", "optional"]],
  );
  template(
    "rtpl-tom-evening",
    tom,
    "Abendroutine",
    { verificationRequired: true, visibleFromTime: "17:00", visibleUntilTime: "20:30" },
    ["Schultasche für morgen packen", "Duschen", "Zähne putzen", "Licht aus um 20:30"],
  );
  template(
    "rtpl-anna-evening",
    anna,
    "Abendrunde",
    { verificationRequired: false, visibleFromTime: "20:00", visibleUntilTime: null },
    ["Spülmaschine anstellen", "Haustür abschließen", ["Pausenbrote vorbereiten", "optional"]],
  );
  return templates;
}
