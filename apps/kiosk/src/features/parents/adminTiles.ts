// The tiles of the parent area's start page, each shown to a parent holding any of its permissions.
import {
  Activity,
  CalendarDays,
  CheckSquare,
  Cpu,
  GraduationCap,
  type LucideIcon,
  Plug,
  ScrollText,
  Server,
  Users,
  Workflow,
} from "lucide-react";

export interface ParentAdminTile {
  testId: string;
  to: string;
  title: string;
  description: string;
  tone: string;
  icon: LucideIcon;
  permissions: readonly string[];
}

export const PARENT_ADMIN_TILES: readonly ParentAdminTile[] = [
  {
    testId: "admin-tile-tasks",
    to: "/parents/tasks",
    title: "Aufgabenverwaltung",
    description: "Einmalaufgaben planen und bearbeiten",
    tone: "bg-emerald-100 text-emerald-700",
    icon: CheckSquare,
    permissions: ["admin.task", "admin"],
  },
  {
    testId: "admin-tile-routines",
    to: "/parents/routines",
    title: "Routinen",
    description: "Abläufe und Schritte verwalten",
    tone: "bg-sky-100 text-sky-700",
    icon: Workflow,
    permissions: ["admin.routines", "admin"],
  },
  {
    testId: "admin-tile-calendars",
    to: "/parent/calendars",
    title: "Kalender",
    description: "Familienkalender und Zugriffe",
    tone: "bg-rose-100 text-rose-700",
    icon: CalendarDays,
    permissions: ["admin.calendar", "admin"],
  },
  {
    testId: "admin-tile-timetables",
    to: "/parent/timetables",
    title: "Stundenpläne",
    description: "Schule, Zeiten und Ausnahmen",
    tone: "bg-violet-100 text-violet-700",
    icon: GraduationCap,
    permissions: ["admin.timetables", "admin"],
  },
  {
    testId: "admin-tile-people",
    to: "/parents/people",
    title: "Personenverwaltung",
    description: "Kinder, Eltern und Rechte",
    tone: "bg-amber-100 text-amber-700",
    icon: Users,
    permissions: ["admin", "admin.users.manage", "admin.users.delete"],
  },
  {
    testId: "admin-tile-integrations",
    to: "/parents/integrations",
    title: "Externe Verbindungen",
    description: "WebUntis & externe Dienste",
    tone: "bg-teal-100 text-teal-700",
    icon: Plug,
    permissions: ["admin.integrations", "admin"],
  },
  {
    testId: "admin-tile-system",
    to: "/parent/settings/system",
    title: "System",
    description: "Status, Sync und Backup",
    tone: "bg-slate-200 text-slate-700",
    icon: Server,
    permissions: ["admin", "admin.runtimeShutdown", "admin.runtimeRestart"],
  },
  {
    testId: "admin-tile-hardware",
    to: "/parent/settings/hardware",
    title: "Hardware",
    description: "Kamera, Presence und Vision",
    tone: "bg-cyan-100 text-cyan-700",
    icon: Cpu,
    permissions: ["admin.hardware", "admin"],
  },
  {
    testId: "admin-tile-logs",
    to: "/parent/settings/logs",
    title: "Logs",
    description: "Systemmeldungen und Diagnose",
    tone: "bg-zinc-200 text-zinc-700",
    icon: ScrollText,
    permissions: ["admin.systemLogs", "admin"],
  },
  {
    testId: "admin-tile-audit",
    to: "/parents/audit",
    title: "Aktivitäten",
    description: "Änderungen und Anmeldungen",
    tone: "bg-indigo-100 text-indigo-700",
    icon: Activity,
    permissions: ["admin.audit", "admin"],
  },
];
