// The stand-in's side of the system pages: the core's update with its install steps, backups of
// the family data, the sync queue, restart and shutdown requests to the supervisor, the audit
// trail, the system log and the live-event figures of the diagnostics.
import { randomUUID } from "node:crypto";
import { renameSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import type {
  BackupEntry,
  CoreUpdateInstallStatus,
  CoreUpdateState,
  SyncJob,
  SystemDiagnostics,
  SystemLogEntry,
  UiEvent,
  VisionSettings,
} from "@pellora/contracts";

import type { DemoData } from "../seed";
import type { SystemSeed } from "../seed/system";
import { AuditTrail } from "./audit";
import { FaceStore } from "./faces";
import { readLogFolder } from "./logs";

export interface SystemOptions {
  /** The supervisor's runtime folder, where restart and shutdown requests go; none: not supervised. */
  runtimeDir: string | null;
  /** The supervisor's log folder, read for the system log; none: the demo records. */
  logDir: string | null;
  /** How long each install step of an update takes. */
  updateStepMs: number;
  /** How long making or restoring a backup takes. */
  backupMs: number;
}

/** The steps of an update's install, each `updateStepMs` long; "staged" follows the last. */
const INSTALL_STEPS: readonly (readonly [phase: string, text: (version: string) => string])[] = [
  ["backup", () => "Sicherung vor dem Update wird erstellt"],
  ["download", (v) => `Version ${v} wird heruntergeladen (30 %)`],
  ["download", (v) => `Version ${v} wird heruntergeladen (80 %)`],
  ["verify", () => "Signatur wird geprüft"],
  ["unpack", () => "Dateien werden entpackt"],
];

interface Install {
  startedAt: number;
  version: string;
}

/** A text summary of an event's payload for the diagnostics' event list. */
function summary(payload: unknown): string {
  if (payload === undefined || payload === null) return "-";
  const text = JSON.stringify(payload);
  return text.length > 120 ? `${text.slice(0, 119)}…` : text;
}

/** Writes `value` as JSON beside `path` and renames it over `path`. */
function writeJsonAtomically(path: string, value: unknown): void {
  const temp = `${path}.tmp`;
  writeFileSync(temp, JSON.stringify(value), { mode: 0o600 });
  renameSync(temp, path);
}

export class SystemStore {
  readonly audit: AuditTrail;
  readonly syncJobs: SyncJob[];
  /** Face identities and enrollment sessions of the identification page. */
  readonly faces: FaceStore;
  /** The presence switches of the hardware page. */
  visionSettings: VisionSettings = {
    visionEnabled: true,
    motionEnabled: true,
    wakeOnMotion: true,
    faceRecognitionEnabled: true,
    autoProfileEnabled: true,
    cameraId: null,
  };
  private readonly backups: { entry: BackupEntry; snapshot: string }[] = [];
  private readonly update: { currentVersion: string; latestVersion: string | null; staged: string | null };
  private install: Install | null = null;
  private readonly demoLogs: SystemLogEntry[];
  private readonly recentEvents: { name: string; receivedAt: string; payloadSummary: string }[] = [];
  private lastBroadcast: { name: string; clients: number } | null = null;
  /** How many UI sockets are open now; the server connects it. */
  uiClientCount: () => number = () => 0;

  constructor(
    seed: SystemSeed,
    readonly options: SystemOptions,
    private readonly now: () => number,
  ) {
    this.audit = new AuditTrail(seed.audit, now);
    this.faces = new FaceStore(() => seed.familyId, now);
    this.syncJobs = seed.syncJobs;
    this.demoLogs = seed.logs;
    this.update = { currentVersion: seed.currentVersion, latestVersion: seed.latestVersion, staged: null };
  }

  // --- live events --------------------------------------------------------------------------

  /** Notes an event sent to `clients` open UI sockets. */
  noteBroadcast(event: UiEvent, clients: number): void {
    this.lastBroadcast = { name: event.name, clients };
    this.recentEvents.unshift({
      name: event.name,
      receivedAt: event.occurredAt,
      payloadSummary: summary(event.payload),
    });
    this.recentEvents.length = Math.min(this.recentEvents.length, 20);
  }

  diagnostics(): SystemDiagnostics {
    const count = (status: SyncJob["status"]) => this.syncJobs.filter((j) => j.status === status).length;
    const providerCounts: Record<string, number> = {};
    for (const job of this.syncJobs) providerCounts[job.provider] = (providerCounts[job.provider] ?? 0) + 1;
    const byCreation = [...this.syncJobs].sort((a, b) => Date.parse(a.createdAt) - Date.parse(b.createdAt));
    const open = byCreation.filter((j) => j.status !== "DONE" && j.status !== "FAILED");
    const failed = byCreation.filter((j) => j.status === "FAILED");
    const retries = this.syncJobs
      .map((j) => j.nextRetryAt)
      .filter((t): t is string => t !== null)
      .sort((a, b) => Date.parse(a) - Date.parse(b));
    return {
      connectivity: "ONLINE",
      pendingSyncCount: count("PENDING") + count("RETRY_WAIT"),
      runningSyncCount: count("RUNNING"),
      failedSyncCount: count("FAILED"),
      sync: {
        statusCounts: {
          PENDING: count("PENDING"),
          RUNNING: count("RUNNING"),
          RETRY_WAIT: count("RETRY_WAIT"),
          DONE: count("DONE"),
          FAILED: count("FAILED"),
        },
        providerCounts,
        oldestOpenJob: open[0] ?? null,
        latestFailedJob: failed.at(-1) ?? null,
        nextRetryAt: retries[0] ?? null,
      },
      events: {
        websocket: {
          connectedClients: this.uiClientCount(),
          lastBroadcastEventName: this.lastBroadcast?.name ?? null,
          lastBroadcastClientCount: this.lastBroadcast?.clients ?? 0,
        },
        bus: { recent: [...this.recentEvents] },
      },
    };
  }

  // --- sync ---------------------------------------------------------------------------------

  /** Puts every failed job back into the queue; answers how many. */
  retryFailed(): number {
    const at = new Date(this.now()).toISOString();
    let retried = 0;
    for (const job of this.syncJobs) {
      if (job.status !== "FAILED") continue;
      Object.assign(job, { status: "PENDING", nextRetryAt: at, completedAt: null, updatedAt: at });
      retried += 1;
    }
    return retried;
  }

  // --- update -------------------------------------------------------------------------------

  updateState(): CoreUpdateState {
    const { currentVersion, latestVersion, staged } = this.update;
    return {
      configured: latestVersion !== null,
      updateAvailable: latestVersion !== null && latestVersion !== currentVersion,
      currentVersion,
      latestVersion,
      restartRequired: staged !== null,
    };
  }

  /** Where the install stands; a finished run leaves the version staged. */
  installStatus(): CoreUpdateInstallStatus {
    if (this.update.staged !== null) {
      const v = this.update.staged;
      return {
        phase: "staged",
        phaseText: `Version ${v} ist bereit`,
        targetVersion: v,
        restartRequired: true,
        error: null,
      };
    }
    if (this.install === null) {
      return { phase: "idle", phaseText: "", targetVersion: null, restartRequired: false, error: null };
    }
    const step = Math.floor((this.now() - this.install.startedAt) / this.options.updateStepMs);
    const running = INSTALL_STEPS[step];
    if (running) {
      const [phase, text] = running;
      return {
        phase,
        phaseText: text(this.install.version),
        targetVersion: this.install.version,
        restartRequired: false,
        error: null,
      };
    }
    this.update.staged = this.install.version;
    this.install = null;
    return this.installStatus();
  }

  /** Starts installing the newest version; false when there is none or one runs or waits. */
  startInstall(): boolean {
    const state = this.updateState();
    if (!state.updateAvailable || state.restartRequired || this.installStatus().phase !== "idle") return false;
    this.install = { startedAt: this.now(), version: state.latestVersion! };
    return true;
  }

  /** Activates the staged version; false when none waits. */
  restartIntoStaged(): boolean {
    if (this.installStatus().phase !== "staged" || this.update.staged === null) return false;
    this.update.currentVersion = this.update.staged;
    this.update.staged = null;
    return true;
  }

  // --- backups ------------------------------------------------------------------------------

  listBackups(): BackupEntry[] {
    return this.backups.map((b) => b.entry).reverse();
  }

  /** Takes a copy of the family data. */
  createBackup(data: DemoData): BackupEntry {
    const at = new Date(this.now());
    const stamp = at.toISOString().replace(/[-:]/g, "").replace(/\..*$/, "");
    const fileName = `pellora-backup-${stamp}-${randomUUID().slice(0, 8)}.json`;
    const entry: BackupEntry = { fileName, filePath: `backups/${fileName}`, createdAt: at.toISOString() };
    this.backups.push({ entry, snapshot: JSON.stringify(data) });
    return entry;
  }

  /** Puts the family data back as `filePath` holds it; false for an unknown backup. */
  restoreBackup(filePath: string, data: DemoData): BackupEntry | null {
    const backup = this.backups.find((b) => b.entry.filePath === filePath);
    if (!backup) return null;
    Object.assign(data, JSON.parse(backup.snapshot) as DemoData);
    return backup.entry;
  }

  // --- restart and shutdown -----------------------------------------------------------------

  /** Leaves a request file for the supervisor; false when the stand-in runs without one. */
  requestOfSupervisor(kind: "restart" | "shutdown", record: Record<string, unknown>): boolean {
    if (this.options.runtimeDir === null) return false;
    writeJsonAtomically(join(this.options.runtimeDir, `${kind}-request.json`), record);
    return true;
  }

  // --- logs ---------------------------------------------------------------------------------

  logRecords(): SystemLogEntry[] {
    return this.options.logDir === null ? this.demoLogs : readLogFolder(this.options.logDir);
  }
}
