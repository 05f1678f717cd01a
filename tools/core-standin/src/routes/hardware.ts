// The hardware page: the camera, the vision sidecar and presence as the sidecar's events show
// them, and the presence switches. There is no display agent behind the stand-in.
import {
  singleEnvelope,
  VisionSettings,
  VisionSettingsPatch,
  type VisionStatus as HardwareStatus,
  VisionStatus,
} from "@pellora/contracts";

import { requireParentWith } from "../rights";
import { parseBody, type Route } from "../router";
import type { ApiState } from "../state";
import type { VisionEnvelope } from "../vision";
import { announce, recordActivity } from "./members";

/** The presence switches besides the main one, "visionEnabled". */
const PRESENCE_SWITCHES = ["motionEnabled", "wakeOnMotion", "faceRecognitionEnabled", "autoProfileEnabled"] as const;

/** How long after the last motion the kiosk still counts as awake. */
export const AWAKE_AFTER_MOTION_MS = 5 * 60_000;

/** The hardware status from the sidecar's events and the stored switches. */
export function hardwareStatus(state: ApiState, now = state.now()): HardwareStatus {
  const events = state.visionEvents();
  const last = (match: (e: VisionEnvelope) => boolean) => events.findLast(match) ?? null;
  const motion = last((e) => e.type === "vision.motion.started" || e.type === "vision.motion.ended");
  const started = last((e) => e.type === "vision.motion.started");
  const camera = last((e) => e.type === "vision.camera.connected" || e.type === "vision.camera.disconnected");
  const service = state.visionStatus();
  const area = started?.payload.motionArea;
  const settings = state.system.visionSettings;
  const motionActive = service.serviceConnected && motion?.type === "vision.motion.started";
  const recent = started !== null && now - Date.parse(started.timestamp) < AWAKE_AFTER_MOTION_MS;
  const cameraId = camera?.type === "vision.camera.connected" ? camera.payload.cameraId : null;
  return {
    settings,
    presence: {
      state: !settings.visionEnabled || motionActive || recent || started === null ? "AWAKE" : "IDLE",
      lastAction: started === null ? "none" : settings.wakeOnMotion ? "wake" : "motion",
      motionActive,
      lastMotionAt: started?.timestamp ?? null,
      lastMotionArea: typeof area === "number" && area >= 0 && area <= 1 ? area : null,
    },
    visionService: {
      connected: service.serviceConnected,
      status: service.status,
      mode: service.mode,
      lastSeenAt: service.lastSeenAt,
    },
    camera: {
      connected: service.cameraConnected,
      selectedCameraId: settings.cameraId ?? (typeof cameraId === "string" ? cameraId : null),
    },
    display: {
      agentAvailable: false,
      capabilities: { canWake: false, canTurnOff: false, canInhibitSleep: false, canControlBrightness: false },
    },
  };
}

export const hardwareRoutes: Route[] = [
  {
    method: "GET",
    pattern: /^\/vision\/status$/,
    token: "required",
    schema: singleEnvelope(VisionStatus),
    handle: ({ session, state }) => {
      requireParentWith(state, session, ["admin.hardware"]);
      return { data: hardwareStatus(state) };
    },
  },
  {
    method: "GET",
    pattern: /^\/vision\/settings$/,
    token: "required",
    schema: singleEnvelope(VisionSettings),
    handle: ({ session, state }) => {
      requireParentWith(state, session, ["admin.hardware"]);
      return { data: state.system.visionSettings };
    },
  },
  {
    method: "PATCH",
    pattern: /^\/vision\/settings$/,
    token: "required",
    schema: singleEnvelope(VisionSettings),
    handle: ({ body, session, state }) => {
      requireParentWith(state, session, ["admin.hardware"]);
      const patch = parseBody(VisionSettingsPatch, body);
      const before = state.system.visionSettings;
      const after = { ...before, ...patch };
      state.system.visionSettings = after;
      // The main switch and the camera have their own entries; the other switches are logged
      // as turned on or off, naming the switches.
      if (before.visionEnabled !== after.visionEnabled) {
        recordActivity(state, session, after.visionEnabled ? "VISION_ENABLED" : "VISION_DISABLED", "SYSTEM", null, {
          changedFields: ["visionEnabled"],
        });
      }
      for (const on of [true, false]) {
        const switched = PRESENCE_SWITCHES.filter((key) => before[key] !== after[key] && after[key] === on);
        if (switched.length > 0) {
          recordActivity(state, session, on ? "VISION_ENABLED" : "VISION_DISABLED", "SYSTEM", null, {
            changedFields: switched,
          });
        }
      }
      if (before.cameraId !== after.cameraId) {
        recordActivity(state, session, "CAMERA_CHANGED", "SYSTEM", after.cameraId, { changedFields: ["cameraId"] });
      }
      announce(state, "vision.settings.updated", session, { changed: Object.keys(patch) });
      return { data: after };
    },
  },
];
