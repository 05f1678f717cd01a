// The boards: the personal and family dashboards, the widget catalogue, and the editing of a
// board's draft up to its publication.
import {
  DashboardLayout,
  DashboardScope,
  dashboardScopeKey,
  FamilyDashboard,
  listEnvelope,
  PersonalDashboard,
  plainTitle,
  settingsProblem,
  singleEnvelope,
  type StoredDashboardLayout,
  type StoredWidget,
  WIDGET_TITLE_MAX,
  WidgetCatalogItem,
  WidgetPosition,
  widgetSettingsRecord,
} from "@pellora/contracts";
import { addDaysToDateKey } from "@pellora/contracts";
import { z } from "zod/mini";

import { dateFormat } from "../dateFormats";
import { ApiFailure, parseBody, type Route, type RouteContext } from "../router";
import { familyToday } from "../seed";
import { type BoardPair, CATALOG, newLayout, widgetFrom } from "../seed/boards";
import type { ApiState } from "../state";
import { familyDashboardData } from "./home";
import { memberOf } from "./members";
import { withLayoutRenderData as shown, withRenderData } from "./renderData";
import { routinesOfDay, routinesTodayRenderData } from "./routines";
import { tasksTodayRenderData } from "./tasks";

type Layout = StoredDashboardLayout;
type WidgetRecord = StoredWidget;
const now = () => new Date().toISOString();

function boardOf(state: ApiState, scope: DashboardScope): BoardPair {
  if (scope.type === "USER" && !state.data.members.some((m) => m.user.id === scope.userId)) {
    throw new ApiFailure(404, "NOT_FOUND", "Diese Person gibt es nicht.");
  }
  const key = dashboardScopeKey(scope);
  let pair = state.data.boards[key];
  if (!pair) {
    pair = { published: newLayout(state.data.family.id, scope, [], "PUBLISHED"), draft: null };
    state.data.boards[key] = pair;
  }
  return pair;
}

/** Who may change a board: a parent, or a person with the right to edit it. */
function requireEditor(ctx: RouteContext, scope: DashboardScope): void {
  const session = ctx.session;
  if (!session) throw new ApiFailure(401, "UNAUTHORIZED", "Keine gültige Sitzung. Bitte melde dich an.");
  if (session.scope === "PARENT") return;
  const user = ctx.state.data.members.find((m) => m.user.id === session.userId)?.user;
  const rights = user?.permissions ?? [];
  const allowed =
    rights.includes("admin") ||
    (scope.type === "FAMILY"
      ? rights.includes("dashboard.editFamily")
      : scope.userId === session.userId && rights.includes("dashboard.editOwn"));
  if (!allowed) throw new ApiFailure(403, "FORBIDDEN", "Du darfst dieses Dashboard nicht bearbeiten.");
}

function draftOf(ctx: RouteContext, scope: DashboardScope): Layout {
  requireEditor(ctx, scope);
  const draft = boardOf(ctx.state, scope).draft;
  if (!draft) throw new ApiFailure(409, "NO_DRAFT", "Es gibt keinen Entwurf. Starte zuerst die Bearbeitung.");
  return draft;
}

/** The draft holding the widget `id`, with the widget. */
function draftWidget(ctx: RouteContext, id: string): { draft: Layout; widget: WidgetRecord } {
  for (const pair of Object.values(ctx.state.data.boards)) {
    const widget = pair.draft?.widgets.find((w) => w.id === id);
    if (pair.draft && widget) {
      requireEditor(ctx, pair.draft.scope);
      return { draft: pair.draft, widget };
    }
  }
  throw new ApiFailure(404, "NOT_FOUND", "Dieses Widget gibt es in keinem Entwurf.");
}

function touch(layout: Layout): Layout {
  layout.updatedAt = now();
  return layout;
}

const ScopeBody = DashboardScope;
const AddBody = z.object({ scope: DashboardScope, widget: z.looseObject({ widgetType: z.string() }) });
const PatchBody = z.object({
  title: z.optional(plainTitle(1, WIDGET_TITLE_MAX)),
  settings: z.optional(z.looseObject({})),
  enabled: z.optional(z.boolean()),
});
const MoveBody = z.object({ position: WidgetPosition });

const layoutAnswer = singleEnvelope(DashboardLayout);

/**
 * The most widgets a board holds: every answer of the board draws and fills each one, so a board
 * without end would slow every page that shows it. The demo's family board has 15.
 */
export const MAX_BOARD_WIDGETS = 50;

/** New settings must fit the type's record exactly: known fields within their bounds, nothing else. */
function refuseUnfitSettings(type: string, settings: unknown): void {
  const record = widgetSettingsRecord(type);
  const problem = record ? settingsProblem(record, settings, true) : "Dieser Widget-Typ hat keine Einstellungen.";
  if (problem) throw new ApiFailure(400, "VALIDATION_ERROR", problem, { field: "settings" });
}

export function publishedWidgets(state: ApiState, scope: DashboardScope): WidgetRecord[] {
  return boardOf(state, scope).published.widgets;
}

export const boardRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/dashboard\/users\/([^/]+)$/,
    token: "optional",
    schema: singleEnvelope(PersonalDashboard),
    handle: ({ params, state }) => {
      const { user } = memberOf(state, params[0]!);
      // "en-GB" writes the hour as bare digits ("09"); a German format would add " Uhr".
      const hour = Number(
        dateFormat("en-GB", {
          hour: "2-digit",
          hourCycle: "h23",
          timeZone: state.data.family.timezone,
        }).format(new Date(state.now())),
      );
      const greeting = hour < 11 ? "Guten Morgen" : hour < 18 ? "Guten Tag" : "Guten Abend";
      const tasks = tasksTodayRenderData(state, user.id);
      const routines = routinesTodayRenderData(state, user.id);
      const scope = { type: "USER", userId: user.id } as const;
      const todayDay = familyToday(state.data.family.timezone, new Date(state.now()));
      const tomorrowDay = addDaysToDateKey(todayDay, 1);
      const finished = (r: { status: string }) => r.status === "COMPLETED" || r.status === "VERIFIED";
      return {
        data: {
          user,
          date: todayDay,
          greeting,
          eventsToday: [],
          tasksToday: tasks.tasks,
          routinesToday: routines.routines,
          widgets: withRenderData(state, scope, publishedWidgets(state, scope)),
          tomorrow: {
            events: [],
            tasks: state.data.tasks.filter(
              (t) =>
                t.status === "OPEN" &&
                t.dueAt !== null &&
                familyToday(state.data.family.timezone, new Date(t.dueAt)) === tomorrowDay &&
                (t.assigneeId === user.id || (t.assigneeId === null && t.assigneeIds.includes(user.id))),
            ),
            routines: routinesOfDay(state, tomorrowDay).filter((r) => r.assigneeId === user.id),
          },
          summary: {
            tasks: tasks.progress,
            routines: {
              completed: routines.routines.filter(finished).length,
              total: routines.routines.length,
            },
          },
        },
      };
    },
  },
  {
    method: "GET",
    pattern: /^\/dashboard\/family$/,
    token: "optional",
    schema: singleEnvelope(FamilyDashboard),
    handle: ({ state }) => ({ data: familyDashboardData(state, publishedWidgets(state, { type: "FAMILY" })) }),
  },
  {
    method: "GET",
    pattern: /^\/widgets\/catalog$/,
    token: "optional",
    schema: listEnvelope(WidgetCatalogItem),
    handle: () => ({ data: CATALOG, meta: { count: CATALOG.length } }),
  },
  {
    method: "GET",
    pattern: /^\/dashboard-layouts$/,
    token: "optional",
    schema: layoutAnswer,
    handle: (ctx) => {
      const scope = parseBody(
        DashboardScope,
        ctx.query.get("scopeType") === "USER"
          ? { type: "USER", userId: ctx.query.get("userId") ?? "" }
          : { type: ctx.query.get("scopeType") },
      );
      const status = ctx.query.get("status") ?? "PUBLISHED";
      if (status === "DRAFT") return { data: shown(ctx.state, draftOf(ctx, scope)) };
      if (status !== "PUBLISHED") throw new ApiFailure(400, "VALIDATION_ERROR", "Unbekannter Status.");
      return { data: shown(ctx.state, boardOf(ctx.state, scope).published) };
    },
  },
  {
    method: "POST",
    pattern: /^\/dashboard-layouts\/edit$/,
    token: "required",
    schema: layoutAnswer,
    handle: (ctx) => {
      const scope = parseBody(ScopeBody, ctx.body);
      requireEditor(ctx, scope);
      const pair = boardOf(ctx.state, scope);
      if (!pair.draft) {
        const draft = newLayout(pair.published.familyId, scope, [], "DRAFT");
        draft.version = pair.published.version + 1;
        draft.widgets = pair.published.widgets.map((w) => ({ ...w, layoutId: draft.id, position: { ...w.position } }));
        pair.draft = draft;
      }
      return { data: shown(ctx.state, pair.draft) };
    },
  },
  {
    method: "POST",
    pattern: /^\/dashboard-layouts\/widgets$/,
    token: "required",
    schema: layoutAnswer,
    handle: (ctx) => {
      const { scope, widget } = parseBody(AddBody, ctx.body);
      const item = CATALOG.find((c) => c.widgetType === widget.widgetType);
      if (!item) throw new ApiFailure(400, "VALIDATION_ERROR", "Diesen Widget-Typ gibt es nicht.");
      if (!item.supportedScopes.includes(scope.type))
        throw new ApiFailure(400, "VALIDATION_ERROR", "Dieses Widget passt nicht auf dieses Dashboard.");
      const draft = draftOf(ctx, scope);
      if (draft.widgets.length >= MAX_BOARD_WIDGETS) {
        throw new ApiFailure(
          409,
          "DASHBOARD_FULL",
          `Das Dashboard ist voll (höchstens ${MAX_BOARD_WIDGETS} Widgets). Bitte erst ein Widget entfernen.`,
        );
      }
      const bottom = Math.max(0, ...draft.widgets.map((w) => w.position.y + w.position.h));
      draft.widgets.push(widgetFrom(draft.id, item.widgetType, bottom));
      return { data: shown(ctx.state, touch(draft)) };
    },
  },
  {
    method: "PATCH",
    pattern: /^\/widgets\/([^/]+)$/,
    token: "required",
    schema: layoutAnswer,
    handle: (ctx) => {
      const patch = parseBody(PatchBody, ctx.body, {
        "title:too_small": "Bitte einen Namen eingeben.",
        "title:too_big": `Der Titel ist zu lang (höchstens ${WIDGET_TITLE_MAX} Zeichen).`,
      });
      const { draft, widget } = draftWidget(ctx, ctx.params[0]!);
      if (patch.settings !== undefined) refuseUnfitSettings(widget.widgetType, patch.settings);
      if (patch.title !== undefined) widget.title = patch.title;
      if (patch.settings !== undefined) widget.settings = patch.settings;
      if (patch.enabled !== undefined) widget.enabled = patch.enabled;
      widget.updatedAt = now();
      return { data: shown(ctx.state, touch(draft)) };
    },
  },
  {
    method: "PUT",
    pattern: /^\/widgets\/([^/]+)\/position$/,
    token: "required",
    schema: layoutAnswer,
    handle: (ctx) => {
      const { position: next } = parseBody(MoveBody, ctx.body);
      const { draft, widget } = draftWidget(ctx, ctx.params[0]!);
      widget.position = { ...next, h: Math.max(next.h, next.minH) };
      widget.updatedAt = now();
      // The widgets it now overlaps move down below it, in row order.
      const others = draft.widgets.filter((w) => w !== widget).sort((a, b) => a.position.y - b.position.y);
      let floor = widget.position.y + widget.position.h;
      for (const other of others) {
        const overlaps = other.position.y < floor && other.position.y + other.position.h > widget.position.y;
        if (overlaps) {
          other.position = { ...other.position, y: floor };
          floor = other.position.y + other.position.h;
        }
      }
      return { data: shown(ctx.state, touch(draft)) };
    },
  },
  {
    method: "DELETE",
    pattern: /^\/widgets\/([^/]+)$/,
    token: "required",
    schema: layoutAnswer,
    handle: (ctx) => {
      const { draft, widget } = draftWidget(ctx, ctx.params[0]!);
      draft.widgets = draft.widgets.filter((w) => w !== widget);
      return { data: shown(ctx.state, touch(draft)) };
    },
  },
  {
    method: "POST",
    pattern: /^\/dashboard-layouts\/publish$/,
    token: "required",
    schema: layoutAnswer,
    handle: (ctx) => {
      const scope = parseBody(ScopeBody, ctx.body);
      const draft = draftOf(ctx, scope);
      const pair = boardOf(ctx.state, scope);
      const at = now();
      pair.published = { ...draft, status: "PUBLISHED", publishedAt: at, updatedAt: at };
      pair.draft = null;
      ctx.state.uiEvents.publish("dashboard.layout.published", { scope }, ctx.session?.userId ?? null);
      return { data: shown(ctx.state, pair.published) };
    },
  },
  {
    method: "DELETE",
    pattern: /^\/dashboard-layouts\/draft$/,
    token: "required",
    schema: layoutAnswer,
    handle: (ctx) => {
      const scope = parseBody(ScopeBody, ctx.body);
      requireEditor(ctx, scope);
      const pair = boardOf(ctx.state, scope);
      pair.draft = null;
      return { data: shown(ctx.state, pair.published) };
    },
  },
];
