// The demo family's pin board: a few notes by parents, a child and one without a name.
import type { NoteBoardItem } from "@pellora/contracts";

import type { DemoPeople } from "./people";

export interface DemoNotes {
  notes: NoteBoardItem[];
}

export function demoNotes(people: DemoPeople, now: Date): DemoNotes {
  const familyId = people.family.id;
  const nameOf = (id: string) => people.members.find((m) => m.user.id === id)?.user.displayName ?? null;
  const at = (minutesAgo: number) => new Date(now.getTime() - minutesAgo * 60_000).toISOString();
  const note = (
    n: number,
    text: string,
    color: NoteBoardItem["color"],
    author: string | null,
    minutesAgo: number,
  ): NoteBoardItem => ({
    id: `note-${n}`,
    familyId,
    boardId: "default",
    text,
    color,
    status: "OPEN",
    createdByUserId: author,
    createdByDisplayName: author ? nameOf(author) : null,
    createdAt: at(minutesAgo),
    updatedAt: at(minutesAgo),
    archivedAt: null,
  });
  return {
    notes: [
      note(1, "Milch und Brot kaufen!", "YELLOW", "user-anna", 300),
      note(2, "Oma ruft um 18 Uhr an.", "SKY", "user-ben", 240),
      note(3, "Ich bin beim Fußball\nbis 17:30", "MINT", "user-mia", 90),
      note(4, "Wer hat meinen Schlüssel gesehen?", "ROSE", null, 30),
    ],
  };
}
