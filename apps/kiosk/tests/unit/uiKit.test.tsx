import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { Accordion, Button, Card, ConfirmDialog, mergeClasses, Modal } from "../../src/ui";

afterEach(cleanup);

describe("mergeClasses", () => {
  it.each<[(string | false | null | undefined)[], string]>([
    [["px-5 py-3", "px-2"], "py-3 px-2"],
    [["bg-slate-950 hover:bg-slate-800", "bg-red-600"], "hover:bg-slate-800 bg-red-600"],
    [["min-h-14", false, undefined, null, "", "min-h-20"], "min-h-20"],
    [["rounded-2xl text-base", "rounded-none text-lg"], "rounded-none text-lg"],
    [["p-5", "px-2"], "p-5 px-2"],
    [[false, ""], ""],
  ])("%j gives %j", (input, expected) => {
    expect(mergeClasses(...input)).toBe(expected);
  });
});

describe("Button and Card", () => {
  it.each([
    ["primary", "bg-slate-950"],
    ["secondary", "bg-slate-100"],
    ["ghost", "bg-transparent"],
  ] as const)("%s button draws %s and lets the caller override it", (variant, background) => {
    render(
      <Button variant={variant} className="min-h-20" aria-label="Speichern">
        OK
      </Button>,
    );
    const button = screen.getByRole("button", { name: "Speichern" });
    expect(button.className).toContain(background);
    expect(button.className).toContain("min-h-20");
    expect(button.className).not.toContain("min-h-14");
  });

  it("sets no type of its own and passes attributes and ref through", () => {
    let node: HTMLButtonElement | null = null;
    const onClick = vi.fn();
    render(
      <Button ref={(n) => void (node = n)} data-testid="b" onClick={onClick}>
        Los
      </Button>,
    );
    const button = screen.getByTestId("b");
    expect(button.hasAttribute("type")).toBe(false);
    expect(button.className).toContain("bg-slate-950");
    expect(node).toBe(button);
    fireEvent.click(button);
    expect(onClick).toHaveBeenCalledOnce();
  });

  it("a card is a section with the caller's extra classes", () => {
    render(<Card aria-label="Aufgaben" className="p-8" />);
    const card = screen.getByRole("region", { name: "Aufgaben" });
    expect(card.tagName).toBe("SECTION");
    expect(card.className).toContain("p-8");
    expect(card.className).not.toContain("p-5");
  });
});

describe("Accordion", () => {
  const items = [
    { id: "a", title: "Allgemein", content: <p>Inhalt A</p> },
    { id: "b", title: "Benachrichtigungen", content: <p>Inhalt B</p> },
    { id: "c", title: "Clips", content: <p>Inhalt C</p> },
  ];
  const header = (name: string) => screen.getByRole("button", { name });
  const openTitles = () =>
    screen
      .getAllByRole("button")
      .filter((b) => b.getAttribute("aria-expanded") === "true")
      .map((b) => b.textContent);
  let scrolled: { element: Element; options: unknown }[];

  beforeEach(() => {
    scrolled = [];
    Element.prototype.scrollIntoView = function (this: Element, options?: unknown) {
      scrolled.push({ element: this, options });
    };
    vi.spyOn(window, "requestAnimationFrame").mockImplementation((cb) => {
      cb(0);
      return 0;
    });
  });

  it("keeps one section open unless several may be", () => {
    render(<Accordion items={items} defaultOpenItemIds={["a"]} />);
    expect(openTitles()).toEqual(["Allgemein"]);
    expect(screen.getByText("Inhalt A")).toBeTruthy();
    fireEvent.click(header("Benachrichtigungen"));
    expect(openTitles()).toEqual(["Benachrichtigungen"]);
    expect(screen.queryByText("Inhalt A")).toBeNull();
    fireEvent.click(header("Benachrichtigungen"));
    expect(openTitles()).toEqual([]);
    expect(screen.queryByText("Inhalt B")).toBeNull();
  });

  it("flips only the tapped section when several may be open", () => {
    render(<Accordion items={items} allowMultipleOpen defaultOpenItemIds={["a", "c"]} />);
    fireEvent.click(header("Benachrichtigungen"));
    expect(openTitles()).toEqual(["Allgemein", "Benachrichtigungen", "Clips"]);
    fireEvent.click(header("Allgemein"));
    expect(openTitles()).toEqual(["Benachrichtigungen", "Clips"]);
  });

  it("scrolls an opened section to the top in the manner asked for, and only on opening", () => {
    render(<Accordion items={items} scrollBehavior="instant" />);
    fireEvent.click(header("Clips"));
    expect(scrolled).toHaveLength(1);
    expect(scrolled[0]!.element).toBe(header("Clips").closest("section"));
    expect(scrolled[0]!.options).toEqual({ block: "start", behavior: "instant" });
    fireEvent.click(header("Clips"));
    expect(scrolled).toHaveLength(1);
  });

  it("does not scroll when told not to", () => {
    render(<Accordion items={items} scrollOnOpen={false} />);
    fireEvent.click(header("Allgemein"));
    expect(scrolled).toHaveLength(0);
  });

  it("passes the extra classes to the whole, each item and each content", () => {
    const { container } = render(
      <Accordion
        items={items}
        defaultOpenItemIds={["b"]}
        className="gap-6"
        itemClassName="rounded-2xl"
        contentClassName="p-8"
      />,
    );
    expect((container.firstChild as HTMLElement).className).toContain("gap-6");
    expect(header("Allgemein").closest("section")!.className).toContain("rounded-2xl");
    expect(screen.getByText("Inhalt B").parentElement!.className).toContain("p-8");
  });
});

describe("ConfirmDialog", () => {
  function Harness(props: { isPending?: boolean; variant?: "default" | "danger"; onConfirm?: () => void }) {
    const [open, setOpen] = useState(false);
    const [log, setLog] = useState<string[]>([]);
    return (
      <div>
        <button type="button" onClick={() => setOpen(true)}>
          Aufgabe löschen
        </button>
        <span data-testid="log">{log.join(",")}</span>
        <ConfirmDialog
          isOpen={open}
          title="Aufgabe löschen?"
          message="Die Aufgabe wird für alle entfernt."
          confirmLabel="Löschen"
          variant={props.variant}
          isPending={props.isPending}
          onConfirm={() => {
            setLog((l) => [...l, "confirm"]);
            props.onConfirm?.();
          }}
          onCancel={() => {
            setLog((l) => [...l, "cancel"]);
            setOpen(false);
          }}
        />
      </div>
    );
  }
  const log = () => screen.getByTestId("log").textContent;

  async function openDialog(props: Parameters<typeof Harness>[0] = {}) {
    const user = userEvent.setup();
    render(<Harness {...props} />);
    await user.click(screen.getByRole("button", { name: "Aufgabe löschen" }));
    return user;
  }

  it("draws nothing while closed", () => {
    render(<Harness />);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("is a named modal dialog with the default labels", async () => {
    render(
      <ConfirmDialog
        isOpen
        title="Wirklich?"
        message="Das lässt sich nicht rückgängig machen."
        onConfirm={() => {}}
        onCancel={() => {}}
      />,
    );
    const dialog = await screen.findByRole("dialog", { name: "Wirklich?" });
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(dialog.getAttribute("aria-describedby")).toBeTruthy();
    expect(document.getElementById(dialog.getAttribute("aria-describedby")!)!.textContent).toBe(
      "Das lässt sich nicht rückgängig machen.",
    );
    expect(screen.getByTestId("confirmdialog-confirm-button").textContent).toBe("Bestätigen");
    expect(screen.getByTestId("confirmdialog-cancel-button").textContent).toBe("Abbrechen");
    expect(screen.getByRole("button", { name: "Schließen" })).toBeTruthy();
  });

  it("keeps focus inside while open and gives it back when closed", async () => {
    const user = await openDialog();
    const dialog = screen.getByRole("dialog");
    expect(document.activeElement).toBe(screen.getByTestId("confirmdialog-cancel-button"));
    for (let i = 0; i < 7; i += 1) {
      await user.tab();
      expect(dialog.contains(document.activeElement)).toBe(true);
    }
    for (let i = 0; i < 7; i += 1) {
      await user.tab({ shift: true });
      expect(dialog.contains(document.activeElement)).toBe(true);
    }
    await user.click(screen.getByTestId("confirmdialog-cancel-button"));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Aufgabe löschen" }));
  });

  it.each([
    ["the cancel button", () => screen.getByTestId("confirmdialog-cancel-button"), "cancel"],
    ["the close button", () => screen.getByRole("button", { name: "Schließen" }), "cancel"],
    ["the confirm button", () => screen.getByTestId("confirmdialog-confirm-button"), "confirm"],
  ])("%s calls its callback once", async (_name, target, expected) => {
    const user = await openDialog();
    await user.click(target());
    expect(log()).toBe(expected);
  });

  it.each(["{Escape}", "{Backspace}", "x"])("no key closes it: %s", async (key) => {
    const user = await openDialog();
    await user.keyboard(key);
    expect(log()).toBe("");
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("ignores a tap on the backdrop", async () => {
    const user = await openDialog();
    await user.click(screen.getByTestId("confirmdialog-backdrop"));
    expect(log()).toBe("");
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("while pending, ignores every button and key", async () => {
    const user = await openDialog({ isPending: true });
    const buttons = [
      screen.getByTestId("confirmdialog-cancel-button"),
      screen.getByTestId("confirmdialog-confirm-button"),
      screen.getByRole("button", { name: "Schließen" }),
    ];
    for (const button of buttons) {
      expect((button as HTMLButtonElement).disabled).toBe(true);
      await user.click(button);
    }
    await user.keyboard("{Escape}");
    expect(log()).toBe("");
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("stays usable when it turns pending while open", async () => {
    function Pending() {
      const [pending, setPending] = useState(false);
      return (
        <ConfirmDialog
          isOpen
          title="Senden?"
          message=""
          isPending={pending}
          onConfirm={() => setPending(true)}
          onCancel={() => {}}
        />
      );
    }
    const user = userEvent.setup();
    render(<Pending />);
    await user.click(screen.getByTestId("confirmdialog-confirm-button"));
    expect((screen.getByTestId("confirmdialog-confirm-button") as HTMLButtonElement).disabled).toBe(true);
    await act(async () => {
      await user.tab();
    });
    expect(screen.getByRole("dialog").contains(document.activeElement)).toBe(true);
  });

  it.each([
    ["default", "bg-sky-600"],
    ["danger", "bg-red-600"],
  ] as const)("the %s variant colours the confirm button %s", async (variant, colour) => {
    await openDialog({ variant });
    expect(screen.getByTestId("confirmdialog-confirm-button").className).toContain(colour);
  });
});

describe("Modal", () => {
  it("a backdrop press reaches onBackdropPress only when given, and never from inside the panel", async () => {
    const user = userEvent.setup();
    const pressed = vi.fn();
    const { rerender } = render(
      <Modal aria-label="Details" backdropTestId="backdrop" onBackdropPress={pressed}>
        <button type="button">Innen</button>
      </Modal>,
    );
    await user.click(screen.getByRole("button", { name: "Innen" }));
    await user.click(screen.getByRole("dialog"));
    expect(pressed).not.toHaveBeenCalled();
    await user.click(screen.getByTestId("backdrop"));
    expect(pressed).toHaveBeenCalledTimes(1);
    rerender(
      <Modal aria-label="Details" backdropTestId="backdrop">
        <button type="button">Innen</button>
      </Modal>,
    );
    await user.click(screen.getByTestId("backdrop"));
    expect(pressed).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("dialog")).toBeTruthy();
  });
});
