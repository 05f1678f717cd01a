// The family's data changing while the wall screen shows it: signs in as a parent of the demo family,
// then every PERIOD seconds renames one task and rewrites one note, until it is ended. Each change is
// announced to the pages as a UI event, as a change on another screen or phone would be.
// Usage: node change_data.mjs <core http url> [period seconds]
const [base, periodText = "5"] = process.argv.slice(2);
if (!base) {
  console.error("usage: change_data.mjs <core http url> [period seconds]");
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
const token = login.data.sessionToken;
const session = { "x-session-token": token };

let round = 0;
for (;;) {
  const started = Date.now();
  round += 1;
  try {
    await api("/tasks/task-1", {
      method: "PATCH",
      headers: session,
      body: JSON.stringify({ title: `Zimmer aufräumen (${round})` }),
    });
    await api("/note-board-items/note-1", {
      method: "PATCH",
      headers: session,
      body: JSON.stringify({ text: `Milch und Brot kaufen! (${round})` }),
    });
    console.log(`change ${round} ok`);
  } catch (error) {
    console.error(`change ${round} failed: ${error.message}`);
  }
  await new Promise((resolve) => setTimeout(resolve, Math.max(0, periodMs - (Date.now() - started))));
}
