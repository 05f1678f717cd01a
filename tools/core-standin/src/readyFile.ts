// The ready file the supervisor waits for, written complete in one step.
import { closeSync, fsyncSync, openSync, renameSync, unlinkSync, writeSync } from "node:fs";
import { basename, dirname, join } from "node:path";

export interface CoreReady {
  pid: number;
  httpUrl: string;
  wsUrl: string;
  port: number;
  version?: string;
}

/** Writes `record` as JSON to a temporary file beside `path`, then renames it over `path`. */
export function writeReadyFile(path: string, record: CoreReady): void {
  const tmp = join(dirname(path), `.${basename(path)}.${process.pid}.tmp`);
  const fd = openSync(tmp, "w", 0o644);
  try {
    writeSync(fd, `${JSON.stringify(record)}\n`);
    fsyncSync(fd);
  } catch (error) {
    closeSync(fd);
    unlinkSync(tmp);
    throw error;
  }
  closeSync(fd);
  try {
    renameSync(tmp, path);
  } catch (error) {
    unlinkSync(tmp);
    throw error;
  }
}
