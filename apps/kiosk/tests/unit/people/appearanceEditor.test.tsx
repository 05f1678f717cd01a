import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { AVATAR_PRESETS, decodeAvatar, resolveAvatar } from "../../../src/features/avatar";
import {
  type AppearanceValue,
  AVATAR_PICKERS,
  avatarOptionLabel,
  avatarSwatchColor,
} from "../../../src/features/people/appearance";
import { AppearanceEditor } from "../../../src/features/people/AppearanceEditor";
import { PinSection, type PinSectionProps } from "../../../src/features/people/PinSection";

// The artwork is tested with the avatar itself; here every pick would draw it again.
vi.mock("../../../src/features/avatar/AvatarArt", () => ({ default: () => null }));

afterEach(cleanup);

const EMPTY: AppearanceValue = { avatar: null, color: null, theme: null, backgroundColor: null };

/** The editor under an owner that keeps every reported value, as the pages do. */
function Owned({ initial, onChange }: { initial: AppearanceValue; onChange: (v: AppearanceValue) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <AppearanceEditor
      displayName="Mia"
      value={value}
      onChange={(next) => {
        onChange(next);
        setValue(next);
      }}
    />
  );
}

const open = (name: string) => fireEvent.click(screen.getByRole("button", { name }));

describe("AppearanceEditor layout", () => {
  it("starts closed and keeps at most one item open", () => {
    render(
      <AppearanceEditor displayName="Mia" value={EMPTY} onChange={() => {}} accessCredentials={<p>PIN hier</p>} />,
    );
    const heads = screen.getAllByRole("button", { expanded: false });
    expect(heads.map((b) => b.textContent)).toEqual(["Avatar", "Dashboard Design", "Zugangsdaten"]);
    open("Avatar");
    expect(screen.getByRole("button", { name: "Avatar" }).getAttribute("aria-expanded")).toBe("true");
    open("Dashboard Design");
    expect(screen.getByRole("button", { name: "Avatar" }).getAttribute("aria-expanded")).toBe("false");
    expect(screen.getByRole("button", { name: "Dashboard Design" }).getAttribute("aria-expanded")).toBe("true");
  });

  it.each([
    { showPresentation: false, access: true, items: ["Zugangsdaten"] },
    { showPresentation: false, access: false, items: [] },
    { showPresentation: true, access: false, items: ["Avatar", "Dashboard Design"] },
  ])("shows $items for presentation=$showPresentation access=$access", ({ showPresentation, access, items }) => {
    render(
      <AppearanceEditor
        displayName=""
        value={EMPTY}
        onChange={() => {}}
        showPresentation={showPresentation}
        accessCredentials={access ? <p>PIN</p> : undefined}
      />,
    );
    const region = screen.getByRole("region", { name: "Darstellung" });
    expect(
      within(region)
        .queryAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(items);
  });
});

describe("AppearanceEditor avatar round trip", () => {
  it("reports the old value with only the picked avatar option changed, for every picker and option", () => {
    const onChange = vi.fn();
    render(<Owned initial={{ ...EMPTY, color: "#16a34a" }} onChange={onChange} />);
    open("Avatar");
    expect(screen.getByText("Hallo, Mia")).toBeTruthy();
    for (const picker of AVATAR_PICKERS) {
      for (const option of picker.values) {
        fireEvent.click(screen.getByLabelText(`${picker.heading} ${option}`));
        const reported = onChange.mock.lastCall![0] as AppearanceValue;
        expect(reported.color).toBe("#16a34a");
        expect(reported.avatar).toMatch(/^[0-9a-zA-Z]{15}$/);
        expect(resolveAvatar(reported.avatar)[picker.key]).toBe(option);
        expect(screen.getByLabelText(`${picker.heading} ${option}`).getAttribute("aria-pressed")).toBe("true");
      }
    }
  });

  it("turns a preset into a fifteen-digit value that keeps the preset's other options", () => {
    const onChange = vi.fn();
    render(<Owned initial={{ ...EMPTY, avatar: "star" }} onChange={onChange} />);
    open("Avatar");
    fireEvent.click(screen.getByRole("button", { name: "Haarfarbe Auburn" }));
    const avatar = (onChange.mock.lastCall![0] as AppearanceValue).avatar!;
    expect(avatar).toHaveLength(15);
    const decoded = decodeAvatar(avatar);
    expect(decoded.hairColor).toBe("Auburn");
    for (const [key, option] of Object.entries(AVATAR_PRESETS.star)) {
      if (key !== "hairColor") expect(decoded[key as keyof typeof decoded]).toBe(option);
    }
  });

  it("draws a random avatar from the editor's lists", () => {
    const onChange = vi.fn();
    render(<Owned initial={EMPTY} onChange={onChange} />);
    open("Avatar");
    const shuffle = screen.getByRole("button", { name: "Zufall" });
    for (let i = 0; i < 20; i++) {
      fireEvent.click(shuffle);
      const options = resolveAvatar((onChange.mock.lastCall![0] as AppearanceValue).avatar);
      for (const picker of AVATAR_PICKERS) expect(picker.values).toContain(options[picker.key]);
    }
  });
});

describe("AppearanceEditor dashboard design", () => {
  it("reports theme, swatch and colour input picks", () => {
    const onChange = vi.fn();
    render(<Owned initial={EMPTY} onChange={onChange} />);
    open("Dashboard Design");
    expect(screen.getByRole("button", { name: "Automatisch" }).getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Dunkel" }));
    expect(onChange.mock.lastCall![0]).toEqual({ ...EMPTY, theme: "DARK" });
    fireEvent.click(screen.getByRole("button", { name: "Akzentfarbe #7c3aed" }));
    expect(onChange.mock.lastCall![0]).toMatchObject({ theme: "DARK", color: "#7c3aed" });
    fireEvent.change(screen.getByLabelText("Hintergrundfarbe"), { target: { value: "#123456" } });
    expect(onChange.mock.lastCall![0]).toEqual({
      avatar: null,
      theme: "DARK",
      color: "#7c3aed",
      backgroundColor: "#123456",
    });
  });

  it("marks the swatch of a colour stored in upper case, and falls back for a colour that is no colour", () => {
    render(
      <AppearanceEditor
        displayName="Mia"
        value={{ ...EMPTY, color: "#16A34A", backgroundColor: "red; background:url(x)" }}
        onChange={() => {}}
      />,
    );
    open("Dashboard Design");
    expect(screen.getByRole("button", { name: "Akzentfarbe #16a34a" }).getAttribute("aria-pressed")).toBe("true");
    expect((screen.getByLabelText("Akzentfarbe") as HTMLInputElement).value).toBe("#16a34a");
    expect(screen.getByRole("button", { name: "Hintergrundfarbe #f8fafc" }).getAttribute("aria-pressed")).toBe("true");
  });
});

describe("avatar option labels and swatches", () => {
  it.each([
    ["WinterHat1", "Wintermütze"],
    ["Default", "Normal"],
    ["LongHairStraight2", "Long Hair Straight2"],
    ["ShortHairDreads02", "Short Hair Dreads 2"],
    ["constructor", "constructor"],
  ])("%s is labelled %s", (value, label) => expect(avatarOptionLabel(value)).toBe(label));

  it.each([
    ["Black", "#2c1b18"],
    ["Red", "#c93305"],
    ["Heather", "#e2e8f0"],
    ["toString", "#e2e8f0"],
  ])("%s is drawn in %s", (value, colour) => expect(avatarSwatchColor(value)).toBe(colour));
});

describe("PinSection", () => {
  const props = (over: Partial<PinSectionProps> = {}): PinSectionProps => ({
    pinConfigured: true,
    pin: "",
    onPinChange: () => {},
    onSave: () => {},
    onRemove: () => {},
    ...over,
  });
  const save = () => screen.getByTestId("profile-pin-save-button");
  const remove = () => screen.getByTestId("profile-pin-remove-button");

  it.each([
    ["123", false],
    ["123456789", false],
    ["12a4", false],
    [" 1234", false],
    ["1234", true],
    ["12345678", true],
  ])("'%s' enables saving: %s", (pin, enabled) => {
    render(<PinSection {...props({ pin })} />);
    if (enabled) expect((save() as HTMLButtonElement).disabled).toBe(false);
    else expect((save() as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    [{ pinConfigured: false }, false],
    [{ pinConfigured: false, disabled: false, removeDisabled: false }, false],
    [{ removeDisabled: true }, false],
    [{ disabled: true }, false],
    [{}, true],
  ])("remove with %o enabled: %s", (over, enabled) => {
    render(<PinSection {...props(over)} />);
    if (enabled) expect((remove() as HTMLButtonElement).disabled).toBe(false);
    else expect((remove() as HTMLButtonElement).disabled).toBe(true);
  });

  it("reports typing and presses, and announces its messages", () => {
    const onPinChange = vi.fn();
    const onSave = vi.fn();
    const onRemove = vi.fn();
    render(<PinSection {...props({ pin: "4321", onPinChange, onSave, onRemove, success: "PIN wurde geändert." })} />);
    fireEvent.change(screen.getByLabelText("Neue PIN"), { target: { value: "43210" } });
    expect(onPinChange).toHaveBeenCalledWith("43210");
    fireEvent.click(save());
    fireEvent.click(remove());
    expect(onSave).toHaveBeenCalledOnce();
    expect(onRemove).toHaveBeenCalledOnce();
    expect(screen.getByRole("status").textContent).toContain("PIN wurde geändert.");
    expect(screen.getByText("Für dieses Profil ist eine PIN eingerichtet.")).toBeTruthy();
    expect(screen.getByLabelText("Neue PIN").getAttribute("type")).toBe("password");
  });
});
