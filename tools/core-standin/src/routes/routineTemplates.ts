// Routine templates for the parent area: list, read, create, change and delete, for a parent
// session with "admin.routines".
import { randomUUID } from "node:crypto";

import {
  listEnvelope,
  ROUTINE_STEPS_MAX,
  ROUTINE_TITLE_MAX,
  RoutineTemplate,
  RoutineTemplateInput,
  RoutineTemplateUpdateInput,
  singleEnvelope,
} from "@pellora/contracts";
import type { z } from "zod/mini";

import { requireParentWith } from "../rights";
import { ApiFailure, parseBody, type Route } from "../router";
import type { ApiState, Session } from "../state";
import { announce, memberOf } from "./members";

const RIGHT = ["admin.routines"] as const;

/** What the form shows for a body that does not fit. */
const MESSAGES = {
  "title:too_big": `Der Titel darf höchstens ${ROUTINE_TITLE_MAX} Zeichen haben.`,
  "steps:too_small": "Mindestens ein Schritt fehlt",
  "steps:too_big": `Eine Routine hat höchstens ${ROUTINE_STEPS_MAX} Schritte.`,
  "steps.*.title:too_small": "Leere Schritte ausfüllen oder entfernen",
  "steps.*.title:too_big": `Ein Schritt darf höchstens ${ROUTINE_TITLE_MAX} Zeichen haben.`,
};

function templateOf(state: ApiState, id: string): RoutineTemplate {
  const template = state.data.routineTemplates.find((t) => t.id === id);
  if (!template) throw new ApiFailure(404, "NOT_FOUND", "Diese Routine gibt es nicht.");
  return template;
}

function checkTimes(from: string | null, until: string | null): void {
  if (from !== null && until !== null && from > until) {
    throw new ApiFailure(400, "VALIDATION_ERROR", "Endzeit muss nach Startzeit liegen");
  }
}

const stepsOf = (templateId: string, steps: z.output<typeof RoutineTemplateInput>["steps"]) =>
  steps.map((step, position) => ({
    id: `rts-${randomUUID()}`,
    routineTemplateId: templateId,
    title: step.title,
    position,
    required: step.required,
  }));

function changed(state: ApiState, session: Session | null, name: string, template: RoutineTemplate) {
  announce(state, name, session, { routineTemplateId: template.id });
  return { data: template };
}

export const routineTemplateRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/routine-templates$/,
    token: "required",
    schema: listEnvelope(RoutineTemplate),
    handle: ({ session, state }) => {
      requireParentWith(state, session, RIGHT);
      const data = state.data.routineTemplates;
      return { data, meta: { count: data.length } };
    },
  },
  {
    method: "GET",
    pattern: /^\/routine-templates\/([^/]+)$/,
    token: "required",
    schema: singleEnvelope(RoutineTemplate),
    handle: ({ params, session, state }) => {
      requireParentWith(state, session, RIGHT);
      return { data: templateOf(state, params[0]!) };
    },
  },
  {
    method: "POST",
    pattern: /^\/routine-templates$/,
    token: "required",
    schema: singleEnvelope(RoutineTemplate),
    handle: ({ body, session, state }) => {
      const parent = requireParentWith(state, session, RIGHT);
      const input = parseBody(RoutineTemplateInput, body, MESSAGES);
      for (const id of input.assigneeIds) memberOf(state, id);
      const from = input.visibleFromTime ?? null;
      const until = input.visibleUntilTime ?? null;
      checkTimes(from, until);
      const id = `rt-${randomUUID()}`;
      const now = new Date().toISOString();
      const template: RoutineTemplate = {
        id,
        familyId: state.data.family.id,
        title: input.title,
        description: input.description || null,
        assigneeIds: input.assigneeIds,
        recurrenceRule: input.recurrenceRule ?? null,
        verificationRequired: input.verificationRequired,
        visibleFromTime: from,
        visibleUntilTime: until,
        active: input.active,
        createdBy: parent.user.id,
        createdAt: now,
        updatedAt: now,
        steps: stepsOf(id, input.steps),
      };
      state.data.routineTemplates.push(template);
      return changed(state, session, "routine.template.created", template);
    },
  },
  {
    method: "PATCH",
    pattern: /^\/routine-templates\/([^/]+)$/,
    token: "required",
    schema: singleEnvelope(RoutineTemplate),
    handle: ({ params, body, session, state }) => {
      requireParentWith(state, session, RIGHT);
      const template = templateOf(state, params[0]!);
      const { steps, description, ...input } = parseBody(RoutineTemplateUpdateInput, body, MESSAGES);
      for (const id of input.assigneeIds ?? []) memberOf(state, id);
      checkTimes(
        input.visibleFromTime === undefined ? template.visibleFromTime : input.visibleFromTime,
        input.visibleUntilTime === undefined ? template.visibleUntilTime : input.visibleUntilTime,
      );
      const defined = Object.fromEntries(Object.entries(input).filter(([, v]) => v !== undefined));
      Object.assign(template, defined, { updatedAt: new Date().toISOString() });
      if (description !== undefined) template.description = description || null;
      if (steps) template.steps = stepsOf(template.id, steps);
      return changed(state, session, "routine.template.updated", template);
    },
  },
  {
    method: "DELETE",
    pattern: /^\/routine-templates\/([^/]+)$/,
    token: "required",
    schema: singleEnvelope(RoutineTemplate),
    handle: ({ params, session, state }) => {
      requireParentWith(state, session, RIGHT);
      const template = templateOf(state, params[0]!);
      state.data.routineTemplates = state.data.routineTemplates.filter((t) => t !== template);
      return changed(state, session, "routine.template.deleted", template);
    },
  },
];
