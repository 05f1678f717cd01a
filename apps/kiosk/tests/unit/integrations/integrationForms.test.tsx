import type { Integration } from "@pellora/contracts";
import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { coreApi } from "../../../src/api/core";
import { PelloraApiError } from "../../../src/api/errors";
import { IntegrationFormRoute } from "../../../src/features/integrations/IntegrationFormRoute";
import { renderRoute, signIn } from "../renderRoute";

const stored = (patch: Partial<Integration> = {}): Integration =>
  ({
    id: "u1",
    type: "webuntis",
    name: "Stundenplan Mia",
    status: "OK",
    lastFetchedAt: null,
    lastError: null,
    widgetUsageCount: 0,
    createdAt: "",
    updatedAt: "",
    schoolUrl: "schule.example.org",
    school: "gs",
    username: "mia",
    hasPassword: true,
    hasMobileKey: true,
    className: null,
    ...patch,
  }) as Integration;

const OK = { ok: true, personResolved: true, lessonCount: 3, error: null };
const input = (id: string) => screen.getByTestId(id) as HTMLInputElement;
const type = (id: string, value: string) => fireEvent.change(input(id), { target: { value } });

function open(path: string, list: Integration[] = []) {
  vi.spyOn(coreApi, "listIntegrations").mockResolvedValue(list);
  const pattern = path.endsWith("/edit")
    ? "/parents/integrations/:type/:integrationId/edit"
    : "/parents/integrations/:type/new";
  return renderRoute(pattern, <IntegrationFormRoute />, path);
}

beforeEach(() => signIn("user-anna", "PARENT"));
afterEach(cleanup);

describe("connection forms", () => {
  it("saves a new timetable connection with only a mobile key, then moves to its edit page", async () => {
    const create = vi.spyOn(coreApi, "createIntegration").mockResolvedValue(stored({ id: "new-1" }));
    vi.spyOn(coreApi, "testIntegration").mockResolvedValue(OK);
    const view = open("/parents/integrations/webuntis/new");
    await screen.findByText("Neue WebUntis-Verbindung");
    type("integration-name-input", "Plan");
    type("integration-school-url-input", "schule.example.org");
    type("integration-school-input", "gs");
    type("integration-username-input", "mia");
    type("integration-mobile-key-input", " ABCDEFGH ");
    fireEvent.click(screen.getByTestId("integration-save-test-button"));
    await waitFor(() => expect(view.router.state.location.pathname).toBe("/parents/integrations/webuntis/new-1/edit"));
    expect(create).toHaveBeenCalledWith(
      {
        type: "webuntis",
        config: { name: "Plan", schoolUrl: "schule.example.org", school: "gs", username: "mia", mobileKey: "ABCDEFGH" },
      },
      "token-user-anna",
    );
    expect(view.router.state.location.state).toEqual({ integrationTestResult: OK });
  });

  it("changes a stored connection without its password; a typed key unticks removing the old one", async () => {
    const update = vi.spyOn(coreApi, "updateIntegration").mockResolvedValue(stored());
    vi.spyOn(coreApi, "testIntegration").mockResolvedValue(OK);
    open("/parents/integrations/webuntis/u1/edit", [stored()]);
    await waitFor(() => expect(input("integration-name-input").value).toBe("Stundenplan Mia"));
    expect(input("integration-password-input").value).toBe("");
    expect(screen.getByTestId("integration-password-stored")).toBeTruthy();
    fireEvent.click(input("integration-clear-mobile-key-input"));
    expect(input("integration-clear-mobile-key-input").checked).toBe(true);
    type("integration-mobile-key-input", "NEUERKEY1");
    expect(input("integration-clear-mobile-key-input").checked).toBe(false);
    expect(input("integration-clear-mobile-key-input").disabled).toBe(true);
    fireEvent.click(screen.getByTestId("integration-save-test-button"));
    await screen.findByText("Verbindung passt, 3 Stunden in den nächsten Tagen, Person aufgelöst.");
    expect(update).toHaveBeenCalledWith(
      "u1",
      {
        name: "Stundenplan Mia",
        config: {
          name: "Stundenplan Mia",
          schoolUrl: "schule.example.org",
          school: "gs",
          username: "mia",
          mobileKey: "NEUERKEY1",
        },
      },
      "token-user-anna",
    );
    // The key is gone from the page once the core has it.
    expect(input("integration-mobile-key-input").value).toBe("");
  });

  it("a failed test after a create keeps the new connection and edits it from then on", async () => {
    vi.spyOn(coreApi, "createIntegration").mockResolvedValue(stored({ id: "new-2", type: "lmscloud" } as never));
    vi.spyOn(coreApi, "testIntegration").mockRejectedValue(
      new PelloraApiError("Dienst nicht erreichbar", 502, "UPSTREAM_UNAVAILABLE", null),
    );
    const view = open("/parents/integrations/lmscloud/new");
    await screen.findByText("Neue LMSCloud-Verbindung");
    type("integration-name-input", "Bücherei");
    type("integration-portal-url-input", "https://b.example.org");
    type("integration-login-input", "A1");
    type("integration-password-input", "pw");
    fireEvent.click(screen.getByTestId("integration-save-test-button"));
    await waitFor(() => expect(view.router.state.location.pathname).toBe("/parents/integrations/lmscloud/new-2/edit"));
    // The edit page shows the error the new page had.
    expect(view.router.state.location.state).toEqual({ integrationFormError: "Dienst nicht erreichbar" });
  });

  it("the client-id lookup fills an empty portal field only", async () => {
    const lookup = vi
      .spyOn(coreApi, "resolvePcaKantineClientId")
      .mockResolvedValue({ schoolNumber: "12345", clientId: 4711, agencyName: null, clientDomain: "k.example.org" });
    open("/parents/integrations/pca-kantine/new");
    await screen.findByText("Neue PCA-Kantine-Verbindung");
    expect((screen.getByTestId("integration-resolve-client-id-button") as HTMLButtonElement).disabled).toBe(true);
    type("integration-school-number-input", "12345");
    fireEvent.click(screen.getByTestId("integration-resolve-client-id-button"));
    await waitFor(() => expect(input("integration-client-id-input").value).toBe("4711"));
    expect(input("integration-portal-url-input").value).toBe("https://k.example.org");
    expect(lookup).toHaveBeenCalledWith("12345", "token-user-anna");

    type("integration-client-id-input", "");
    type("integration-portal-url-input", " https://eigen.example.org ");
    fireEvent.click(screen.getByTestId("integration-resolve-client-id-button"));
    await waitFor(() => expect(input("integration-client-id-input").value).toBe("4711"));
    expect(input("integration-portal-url-input").value).toBe("https://eigen.example.org");
  });
});
