import { act, cleanup, render, waitFor } from "@testing-library/react";
import { Suspense } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { AvatarView, encodeAvatar } from "../../src/features/avatar";
import AvatarArt, { safeIdPrefix } from "../../src/features/avatar/AvatarArt";
import {
  AVATAR_CODEC_LISTS,
  AVATAR_KEY_ORDER,
  type AvatarKey,
  type CompleteAvatarOptions,
  DEFAULT_AVATAR,
} from "../../src/features/avatar/avatarModel";

afterEach(cleanup);

let frames: FrameRequestCallback[];
beforeEach(() => {
  frames = [];
  vi.spyOn(window, "requestAnimationFrame").mockImplementation((cb) => {
    frames.push(cb);
    return frames.length;
  });
  vi.spyOn(window, "cancelAnimationFrame").mockImplementation(() => {});
});

// The artwork's layers are modules of their own: on a busy machine their first load takes a while.
const LOADED = { timeout: 15_000 };

async function nextFrame() {
  await act(async () => {
    for (const cb of frames.splice(0)) cb(0);
    await new Promise((r) => setTimeout(r, 0));
  });
}

describe("AvatarView", () => {
  it("draws an empty box first and the avatar a frame later, filling the box", async () => {
    const { container } = render(
      <AvatarView avatar="smile" uid="account-u1-" className="rounded-full" style={{ opacity: 0.5 }} />,
    );
    const box = container.firstElementChild as HTMLElement;
    expect(box.className).toBe("rounded-full");
    expect(box.style.width).toBe("100%");
    expect(box.style.height).toBe("100%");
    expect(box.style.opacity).toBe("0.5");
    expect(box.childElementCount).toBe(0);
    await nextFrame();
    await vi.waitFor(() => expect(box.querySelector("svg")).not.toBeNull(), LOADED);
    const svg = box.querySelector("svg")!;
    expect(svg.getAttribute("viewBox")).toBe("0 0 264 280");
    expect(svg.getAttribute("width")).toBe("100%");
  });

  it("keeps the old drawing while the layers of a changed avatar load", async () => {
    const first = { ...DEFAULT_AVATAR, topType: "LongHairBob" };
    const second = { ...DEFAULT_AVATAR, topType: "WinterHat3" };
    const { container, rerender } = render(<AvatarView avatar={encodeAvatar(first)} uid="x-" />);
    await nextFrame();
    await vi.waitFor(
      () => expect(container.querySelector("svg")?.getAttribute("data-avatar-top")).toBe("LongHairBob"),
      LOADED,
    );
    rerender(<AvatarView avatar={encodeAvatar(second)} uid="x-" />);
    expect(container.querySelector("svg")?.getAttribute("data-avatar-top")).toBe("LongHairBob");
    await vi.waitFor(
      () => expect(container.querySelector("svg")?.getAttribute("data-avatar-top")).toBe("WinterHat3"),
      LOADED,
    );
  });

  it.each([null, undefined, "", "kaputt", "07v0050547052a", "07v0050547052a3x", 17 as unknown as string])(
    "shows the default avatar for %j without throwing",
    async (value) => {
      const { container } = render(<AvatarView avatar={value} uid="x-" />);
      await nextFrame();
      await vi.waitFor(() => expect(container.querySelector("svg")).not.toBeNull(), LOADED);
      expect(container.querySelector("svg")!.getAttribute("data-avatar-top")).toBe(DEFAULT_AVATAR.topType);
    },
  );
});

/** Renders the artwork and waits until its layers have loaded and drawn. */
async function renderArt(art: React.ReactNode, count = 1) {
  const view = render(<Suspense fallback={null}>{art}</Suspense>);
  await waitFor(() => expect(view.container.querySelectorAll("svg")).toHaveLength(count), LOADED);
  return view;
}

describe("AvatarArt", () => {
  it("prefixes its ids with the uid, so that two avatars on a page share none", async () => {
    const { container } = await renderArt(
      <>
        <AvatarArt options={DEFAULT_AVATAR} uid="account-a-" />
        <AvatarArt options={DEFAULT_AVATAR} uid="account-b-" />
      </>,
      2,
    );
    const ids = Array.from(container.querySelectorAll("[id]"), (e) => e.id);
    expect(new Set(ids).size).toBe(ids.length);
    const [first, second] = Array.from(container.querySelectorAll("svg"));
    expect(first!.querySelector("[id^='account-a-']")).not.toBeNull();
    expect(second!.querySelector("[id^='account-b-']")).not.toBeNull();
  });

  it.each([
    ["preview-Anna Maria", "preview-Anna_20_Maria"],
    ['x")url(#evil', "x_22__29_url_28__23_evil"],
    ["ok_-09", "ok_-09"],
  ])("makes %j safe for ids as %j", (uid, expected) => {
    expect(safeIdPrefix(uid)).toBe(expected);
  });

  // Where an option only shows together with another one, that one is set too.
  const showing: Partial<Record<AvatarKey, Partial<CompleteAvatarOptions>>> = {
    hatColor: { topType: "WinterHat1" },
    hairColor: { topType: "LongHairStraight" },
    facialHairColor: { facialHairType: "BeardMedium" },
    graphicType: { clotheType: "GraphicShirt" },
  };
  const drawing = async (options: CompleteAvatarOptions) => {
    const { container, unmount } = await renderArt(<AvatarArt options={options} uid="t-" />);
    // React's own ids differ from render to render; the shapes and colours must not.
    const markup = container.innerHTML.replace(/_r_[0-9a-z]+_|«r[0-9a-z]+»/g, "ID");
    unmount();
    return markup;
  };

  it.each(AVATAR_KEY_ORDER.filter((k) => k !== "backdropType"))("draws each %s differently", async (key) => {
    const base = { ...DEFAULT_AVATAR, ...showing[key] };
    const drawings: string[] = [];
    for (const option of AVATAR_CODEC_LISTS[key]) drawings.push(await drawing({ ...base, [key]: option }));
    expect(new Set(drawings).size).toBe(AVATAR_CODEC_LISTS[key].length);
  });

  it("draws a Diamond backdrop as a Circle, no backdrop without one, and an unknown name as its key's default", async () => {
    const standard = await drawing(DEFAULT_AVATAR);
    expect(await drawing({ ...DEFAULT_AVATAR, backdropType: "Diamond" })).toBe(standard);
    expect(await drawing({ ...DEFAULT_AVATAR, backdropType: "NoBackdrop" })).not.toBe(standard);
    expect(await drawing({ ...DEFAULT_AVATAR, mouthType: "Yodel" })).toBe(
      await drawing({ ...DEFAULT_AVATAR, mouthType: "Default" }),
    );
    expect(await drawing({ ...DEFAULT_AVATAR, skinColor: "Green" })).toBe(
      await drawing({ ...DEFAULT_AVATAR, skinColor: "Tanned" }),
    );
  });
});
