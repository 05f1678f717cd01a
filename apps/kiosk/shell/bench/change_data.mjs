// The family's data changing while the wall screen shows it: signs in as a parent of the demo family,
// then every PERIOD seconds changes something, until it is ended. Each change is announced to the pages
// as a UI event, as a change on another screen or phone would be.
// Usage: node change_data.mjs <core http url> [period seconds] [kind]
// Kinds of change:
//   rename  renames one task and rewrites one note each period;
//   day     one step each period of a family's day, in turn: a task is done and taken back, a note is
//           pinned, a task and a note are renamed, a task's stars change, a new task is done and
//           confirmed with stars, the new note and task are removed again (the default);
//   all     every step of that day each period, so the page refetches many times in a row.
const [base, periodText = "5", kind = "day"] = process.argv.slice(2);
const kinds = ["rename", "day", "all"];
if (!base || !kinds.includes(kind)) {
  console.error(`usage: change_data.mjs <core http url> [period seconds] [${kinds.join("|")}]`);
  process.exit(2);
}
const periodMs = Math.max(0.1, Number(periodText)) * 1000;

async function api(path, init = {}) {
  const res = await fetch(`${base}/api/v1${path}`, {
    ...init,
    headers: { "content-type": "application/json", ...init.headers },
  });
  const body = await res.json().catch(() => null);
  if (!res.ok) throw new Error(`${init.method ?? "GET"} ${path}: status ${res.status}`);
  return body;
}

const login = await api("/auth/session/pin", {
  method: "POST",
  body: JSON.stringify({ userId: "user-anna", pin: "1234" }),
});
const session = { "x-session-token": login.data.sessionToken };
const send = (method, path, body) =>
  api(path, { method, headers: session, ...(body === undefined ? {} : { body: JSON.stringify(body) }) });

// The child who holds the first task; new tasks go to that child too.
const child = (await api("/tasks/task-1")).data.assigneeId;
const colors = ["YELLOW", "SKY", "MINT", "ROSE"];
let pinned = null;
let confirmed = null;

// The steps of the day; each gets the round it runs in.
const steps = [
  async () => send("POST", "/tasks/task-1/complete"),
  async () => send("DELETE", "/tasks/task-1/complete"),
  async (round) => {
    const note = await send("POST", "/note-boards/default/items", {
      text: `Neue Notiz ${round}: bitte Schuhe putzen`,
      color: colors[round % colors.length],
    });
    pinned = note.data.id;
  },
  async (round) => rename(round),
  async (round) => send("PATCH", "/tasks/task-2", { stars: round % 4 }),
  async (round) => {
    const task = await send("POST", "/tasks", {
      title: `Fahrrad putzen (${round})`,
      assigneeId: child,
      stars: 1 + (round % 3),
    });
    confirmed = task.data.id;
    await send("POST", `/tasks/${confirmed}/complete`);
    await send("POST", `/tasks/${confirmed}/verify`, { stars: 1 + (round % 3) });
  },
  async () => {
    if (pinned) await send("DELETE", `/note-board-items/${pinned}`);
    if (confirmed) await send("DELETE", `/tasks/${confirmed}`);
    pinned = null;
    confirmed = null;
  },
];

async function rename(round) {
  await send("PATCH", "/tasks/task-1", { title: `Zimmer aufräumen (${round})` });
  await send("PATCH", "/note-board-items/note-1", { text: `Milch und Brot kaufen! (${round})` });
}

let round = 0;
for (;;) {
  const started = Date.now();
  round += 1;
  try {
    if (kind === "rename") await rename(round);
    else if (kind === "day") await steps[(round - 1) % steps.length](round);
    else for (const step of steps) await step(round);
    console.log(`change ${round} ok`);
  } catch (error) {
    console.error(`change ${round} failed: ${error.message}`);
  }
  await new Promise((resolve) => setTimeout(resolve, Math.max(0, periodMs - (Date.now() - started))));
}
