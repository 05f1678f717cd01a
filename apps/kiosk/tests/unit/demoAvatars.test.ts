// The demo family's avatars, drawn as the kiosk draws them: each fits its person.
import { describe, expect, it } from "vitest";

import { demoPeople } from "../../../../tools/core-standin/src/seed/people";
import { resolveAvatar } from "../../src/features/avatar";

const GLASSES = ["Kurt", "Prescription01", "Prescription02", "Round", "Wayfarers"];
const BEARDS = ["BeardLight", "BeardMajestic", "BeardMedium", "MoustacheFancy", "MoustacheMagnum"];

describe("demo avatars", () => {
  const shown = demoPeople().members.map(({ user }) => ({ user, looks: resolveAvatar(user.avatar) }));

  it.each([
    ["Anna", { facialHairType: "Blank", accessoriesType: "Blank", topType: "LongHairStraight" }],
    ["Ben", { facialHairType: "BeardLight", accessoriesType: "Prescription01" }],
    ["Mia", { facialHairType: "Blank", accessoriesType: "Blank", topType: "LongHairCurly" }],
    ["Tom", { facialHairType: "Blank", accessoriesType: "Blank" }],
  ])("%s looks as chosen", (name, looks) => {
    const person = shown.find((p) => p.user.displayName === name)!;
    expect(person.user.avatar).toMatch(/^[0-9a-zA-Z]{15}$/);
    expect(person.looks).toMatchObject(looks);
  });

  it("no child has a beard, and not everybody wears glasses", () => {
    for (const { user, looks } of shown.filter((p) => p.user.role === "CHILD")) {
      expect(BEARDS, user.displayName).not.toContain(looks.facialHairType);
    }
    expect(shown.filter((p) => GLASSES.includes(p.looks.accessoriesType)).length).toBeLessThan(shown.length);
  });
});
