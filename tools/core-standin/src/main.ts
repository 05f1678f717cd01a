// Entry of the stand-in core: start, announce readiness in the ready file, stop on a signal.
import { resolve } from "node:path";

import { readConfig } from "./config";
import { writeReadyFile } from "./readyFile";
import { startStandin } from "./server";

const VERSION = "0.1.0-standin";

async function main(): Promise<number> {
  const config = readConfig(process.env, {
    staticDir: resolve(__dirname, "../../../apps/kiosk/dist"),
    version: VERSION,
  });
  if (typeof config === "string") {
    process.stderr.write(`core stand-in: ${config}\n`);
    return 2;
  }
  const running = await startStandin({
    port: config.port,
    portMode: config.portMode,
    visionSecret: config.visionSecret,
    staticDir: config.staticDir,
    extraOrigins: config.extraOrigins,
    rpId: config.rpId,
    passkeyOrigins: config.passkeyOrigins,
    sessionTtlMs: config.sessionTtlMs,
    testControl: config.testControl,
    seed: config.seed,
    system: { runtimeDir: config.runtimeDir, logDir: config.logDir },
  });
  process.stdout.write(`core stand-in listening on ${running.httpUrl}\n`);
  if (config.readyFile) {
    writeReadyFile(config.readyFile, {
      pid: process.pid,
      httpUrl: running.httpUrl,
      wsUrl: running.wsUrl,
      port: running.port,
      version: config.version,
    });
  }
  await new Promise<void>((done) => {
    const stop = () => done();
    process.once("SIGTERM", stop);
    process.once("SIGINT", stop);
    process.once("SIGHUP", stop);
  });
  await running.close();
  return 0;
}

main().then(
  (code) => process.exit(code),
  (error: unknown) => {
    process.stderr.write(`core stand-in failed: ${error instanceof Error ? error.message : String(error)}\n`);
    process.exit(1);
  },
);
