import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { Integration, IntegrationTestResult, listEnvelope, WeatherLocation } from "@pellora/contracts";

import type { RunningStandin } from "../src/server";
import { call, signIn, startTestStandin } from "./helpers";

let core: RunningStandin;
let parent: string;
before(async () => {
  core = await startTestStandin();
  parent = await signIn(core, "user-anna", "1234");
});
after(() => core.close());

const webuntis = (patch: Record<string, unknown> = {}) => ({
  name: "Schule Mia",
  schoolUrl: " schule.example.org ",
  school: "gs-park",
  username: "mia.beispiel",
  password: "geheim-123",
  ...patch,
});

describe("external connections", () => {
  it("creates, tests, changes and deletes a connection without ever sending a secret back", async () => {
    const created = await call(core, "POST", "/integrations", {
      token: parent,
      body: { type: "webuntis", config: webuntis() },
    });
    assert.equal(created.status, 200);
    const record = Integration.parse(created.body.data);
    assert.equal(record.type, "webuntis");
    assert.equal(record.status, "UNTESTED");
    assert.doesNotMatch(JSON.stringify(created.body), /geheim-123/);
    if (record.type === "webuntis") {
      assert.equal(record.schoolUrl, "schule.example.org");
      assert.equal(record.hasPassword, true);
      assert.equal(record.hasMobileKey, false);
    }

    const tested = await call(core, "POST", `/integrations/${record.id}/test`, { token: parent });
    assert.deepEqual(IntegrationTestResult.parse(tested.body.data), {
      ok: true,
      personResolved: true,
      lessonCount: 42,
      error: null,
    });

    // A change without a password keeps the stored one; a refused password makes the test fail.
    const renamed = await call(core, "PATCH", `/integrations/${record.id}`, {
      token: parent,
      body: { name: "Schule Mia 5b", config: webuntis({ name: "Schule Mia 5b", password: undefined }) },
    });
    assert.equal((renamed.body.data as { hasPassword: boolean; name: string }).hasPassword, true);
    assert.equal((renamed.body.data as { name: string }).name, "Schule Mia 5b");
    await call(core, "PATCH", `/integrations/${record.id}`, {
      token: parent,
      body: { config: webuntis({ name: "Schule Mia 5b", password: "falsch" }) },
    });
    const failed = await call(core, "POST", `/integrations/${record.id}/test`, { token: parent });
    assert.equal((failed.body.data as { ok: boolean }).ok, false);
    const list = listEnvelope(Integration).parse((await call(core, "GET", "/integrations", { token: parent })).body);
    const listed = list.data.find((i) => i.id === record.id)!;
    assert.equal(listed.status, "ERROR");
    assert.equal(listed.lastError, "Anmeldung bei WebUntis abgelehnt");
    assert.doesNotMatch(JSON.stringify(list), /falsch|geheim/);

    const removed = await call(core, "DELETE", `/integrations/${record.id}`, { token: parent });
    assert.deepEqual(removed.body.data, { id: record.id, widgetUsageCount: 0 });
    assert.equal((await call(core, "POST", `/integrations/${record.id}/test`, { token: parent })).status, 404);
  });

  it("refuses what it must", async () => {
    const child = await signIn(core, "user-mia");
    const cases: [string, string | undefined, unknown, number, string][] = [
      ["no session", undefined, { type: "lmscloud", config: {} }, 401, "UNAUTHORIZED"],
      [
        "a child",
        child,
        { type: "lmscloud", config: { name: "x", portalUrl: "abc", login: "a", password: "p" } },
        403,
        "FORBIDDEN",
      ],
      [
        "a new connection without password",
        parent,
        { type: "webuntis", config: webuntis({ password: undefined }) },
        400,
        "WEBUNTIS_PASSWORD_REQUIRED",
      ],
      [
        "a short mobile key",
        parent,
        { type: "webuntis", config: webuntis({ mobileKey: "1234567" }) },
        400,
        "VALIDATION_ERROR",
      ],
      [
        "a canteen without school number or portal",
        parent,
        { type: "pca_kantine", config: { name: "Mensa", username: "anna", password: "p" } },
        400,
        "VALIDATION_ERROR",
      ],
      [
        "a name taken for the type",
        parent,
        { type: "lmscloud", config: { name: "stadtbücherei mia", portalUrl: "abc", login: "a", password: "p" } },
        409,
        "INTEGRATION_NAME_TAKEN",
      ],
    ];
    for (const [label, token, body, status, code] of cases) {
      const answer = await call(core, "POST", "/integrations", { token, body });
      assert.equal(answer.status, status, label);
      assert.equal(answer.body.error?.code, code, label);
    }
  });

  it("counts the widgets that use a connection, and marks them when it is deleted", async () => {
    const family = { type: "FAMILY" };
    await call(core, "POST", "/dashboard-layouts/edit", { token: parent, body: family });
    const draft = (
      await call(core, "POST", "/dashboard-layouts/widgets", {
        token: parent,
        body: { scope: family, widget: { widgetType: "library.loans" } },
      })
    ).body.data as { widgets: { id: string; widgetType: string }[] };
    // The new widget comes after the library widget the demo board has already.
    const widget = draft.widgets.findLast((w) => w.widgetType === "library.loans")!;
    await call(core, "PATCH", `/widgets/${widget.id}`, {
      token: parent,
      body: { settings: { accountIds: ["integration-library-tom"] } },
    });
    await call(core, "POST", "/dashboard-layouts/publish", { token: parent, body: family });
    const listed = (await call(core, "GET", "/integrations", { token: parent })).body.data as Integration[];
    // The demo's family board and Tom's own board show his card already.
    assert.equal(listed.find((i) => i.id === "integration-library-tom")!.widgetUsageCount, 3);

    const removed = await call(core, "DELETE", "/integrations/integration-library-tom", { token: parent });
    assert.deepEqual(removed.body.data, { id: "integration-library-tom", widgetUsageCount: 3 });
    const board = (await call(core, "GET", "/dashboard-layouts?scopeType=FAMILY&status=PUBLISHED")).body.data as {
      widgets: { id: string; status: string }[];
    };
    assert.equal(board.widgets.find((w) => w.id === widget.id)!.status, "CONFIG_REQUIRED");
  });

  it("finds a canteen's client id by school number, and says so when it cannot", async () => {
    const found = await call(core, "POST", "/integrations/pca-kantine/client-id", {
      token: parent,
      body: { schoolNumber: " 12345 " },
    });
    assert.equal((found.body.data as { clientId: number }).clientId, 4711);
    const unknown = await call(core, "POST", "/integrations/pca-kantine/client-id", {
      token: parent,
      body: { schoolNumber: "999" },
    });
    assert.equal(unknown.status, 404);
    assert.match(unknown.body.error!.message, /PCA_KANTINE_CLIENT_ID_LOOKUP_FAILED/);
  });
});

describe("weather places", () => {
  it("searches recorded places and lists the saved ones", async () => {
    const search = async (q: string) =>
      listEnvelope(WeatherLocation)
        .parse((await call(core, "GET", `/weather/locations/search?q=${encodeURIComponent(q)}`)).body)
        .data.map((l) => l.label);
    assert.deepEqual(await search("barc"), ["Barcelona"]);
    assert.deepEqual(await search("BREM"), ["Bremen", "Bremerhaven"]);
    assert.deepEqual(await search("b"), []);
    assert.deepEqual(await search("Atlantis"), []);
    const saved = listEnvelope(WeatherLocation).parse((await call(core, "GET", "/weather/locations")).body).data;
    assert.deepEqual(
      saved.map((l) => l.label),
      ["Zuhause", "Oma Hamburg"],
    );
  });

  it("finds warning districts by name or by the start of their key", async () => {
    const search = async (q: string) =>
      (
        (await call(core, "GET", `/weather/warning-regions/search?q=${encodeURIComponent(q)}`)).body.data as {
          ars: string;
        }[]
      ).map((r) => r.ars);
    assert.deepEqual(await search("münchen"), ["091620000000", "091840000000"]);
    assert.deepEqual(await search("05315"), ["053150000000"]);
    assert.equal(((await call(core, "GET", "/weather/pollen-regions")).body.data as unknown[]).length, 6);
  });
});
