// The demo family's routine templates: a morning and an evening routine per child and a short
// evening round for a parent. The routines of a day are made from them on first use.
import type { DemoPeople } from "./people";

export interface RoutineStepTemplate {
  id: string;
  title: string;
  required: boolean;
}

/** What a routine of the day is made from; the core's own template record is richer. */
export interface RoutineTemplateSeed {
  id: string;
  familyId: string;
  assigneeId: string;
  title: string;
  verificationRequired: boolean;
  visibleFromTime: string | null;
  visibleUntilTime: string | null;
  /** Weekdays it runs on, 1 = Monday ... 7 = Sunday. */
  weekdays: readonly number[];
  active: boolean;
  steps: RoutineStepTemplate[];
}

const EVERY_DAY = [1, 2, 3, 4, 5, 6, 7] as const;

export function demoRoutineTemplates(people: DemoPeople): RoutineTemplateSeed[] {
  const { family, members } = people;
  const byName = (name: string) => members.find((m) => m.user.displayName === name)?.user.id;
  const mia = byName("Mia");
  const tom = byName("Tom");
  const anna = byName("Anna");
  const templates: RoutineTemplateSeed[] = [];
  const template = (
    id: string,
    assigneeId: string | undefined,
    title: string,
    fields: Pick<RoutineTemplateSeed, "verificationRequired" | "visibleFromTime" | "visibleUntilTime">,
    steps: readonly (string | [string, "optional"])[],
  ) => {
    if (!assigneeId) return;
    templates.push({
      id,
      familyId: family.id,
      assigneeId,
      title,
      weekdays: EVERY_DAY,
      active: true,
      ...fields,
      steps: steps.map((step, i) => ({
        id: `${id}-step-${i + 1}`,
        title: typeof step === "string" ? step : step[0],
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
