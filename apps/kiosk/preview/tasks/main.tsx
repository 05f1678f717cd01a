// A page that shows today's tasks of the stand-in's demo family in a board-sized card, as
// somebody signed in sees them, for screenshots. Query: as ("child", "tom", "parent", "none"); Tom
// may confirm tasks he made himself.
// Actions are only logged (window.__taskLog); logins always succeed.
import "@fontsource-variable/inter";
import "./preview.css";

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { demoPeople } from "../../../../tools/core-standin/src/seed/people";
import { demoTasks } from "../../../../tools/core-standin/src/seed/tasks";
import type { TaskWidgetActions } from "../../src/features/widgets/tasks.today/taskRules";
import { TasksTodayView } from "../../src/features/widgets/tasks.today/TasksTodayView";
import { Card } from "../../src/ui";

declare global {
  interface Window {
    __taskLog: string[];
  }
}
window.__taskLog = [];
const log = (line: string) => window.__taskLog.push(line);

const as = new URLSearchParams(location.search).get("as") ?? "child";
const people = demoPeople();
const tasks = demoTasks(people, new Date());
const progress = {
  completed: tasks.filter((t) => t.status === "COMPLETED" || t.status === "VERIFIED").length,
  total: tasks.length,
};
const profiles = people.members.map((m) => ({ id: m.user.id, displayName: m.user.displayName }));

const rights: Record<string, Partial<TaskWidgetActions>> = {
  child: { sessionToken: "t", sessionUserId: "user-mia", canCreateSelfTasks: true },
  tom: { sessionToken: "t", sessionUserId: "user-tom", canCreateSelfTasks: true, canVerifyOwnCreatedTasks: true },
  parent: {
    sessionToken: "t",
    sessionUserId: "user-anna",
    canVerifyTasks: true,
    canDeleteTasks: true,
    canCreateSelfTasks: true,
  },
  none: { sessionToken: null, sessionUserId: null, canCreateSelfTasks: true },
};
const actions: Partial<TaskWidgetActions> = {
  ...rights[as],
  onCompleteTask: (id) => log(`complete ${id}`),
  onReopenTaskCompletion: (id) => log(`reopen ${id}`),
  onClaimTask: (id) => log(`claim ${id}`),
  onCreateSelfTask: (title) => log(`create ${title}`),
  onVerifyParentTask: (id, stars) => log(`verify ${id} ${stars}`),
  onVerifyOwnCreatedTask: (id) => log(`verify-own ${id}`),
  onDeleteTask: (id) => log(`delete ${id}`),
  onRequireActionAuth: async () => (log("login"), true),
  onRequestParentAuth: async () => (log("parent-login"), true),
};

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <main className="min-h-screen bg-slate-50 p-6">
      <Card className="mx-auto max-w-2xl">
        <h2 className="mb-3 text-xl font-bold">Aufgaben</h2>
        <TasksTodayView
          renderData={{ tasks, progress, generatedAt: new Date().toISOString() }}
          actions={actions}
          profiles={profiles}
        />
      </Card>
    </main>
  </StrictMode>,
);
