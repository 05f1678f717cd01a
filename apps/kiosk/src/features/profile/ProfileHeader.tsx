// The head of a person's page: their avatar, the greeting, and the button that opens the editor.
import { Palette } from "lucide-react";

import { Button } from "../../ui";
import { AvatarView } from "../avatar";

export function ProfileHeader({
  id,
  avatar,
  accent,
  dark,
  greeting,
  displayName,
  editorOpen,
  onToggleEditor,
}: {
  id: string;
  avatar: string | null | undefined;
  accent: string;
  dark: boolean;
  greeting: string | undefined;
  displayName: string;
  editorOpen: boolean;
  /** Absent when nothing on the page may be edited. */
  onToggleEditor?: () => void;
}) {
  return (
    <header className="flex items-center gap-5">
      <div
        data-testid="profile-header-avatar"
        className="size-24 shrink-0 overflow-hidden rounded-3xl p-1"
        style={{ backgroundColor: accent }}
      >
        <AvatarView avatar={avatar} uid={`profile-header-${id || "unknown"}`} />
      </div>
      <div className="min-w-0 flex-1">
        <h1 data-testid="profile-heading" className="m-0 text-4xl font-black break-words">
          {greeting || "Hallo"}, {displayName || "Profil"}
        </h1>
        <p className={dark ? "m-0 mt-1 text-lg text-slate-300" : "m-0 mt-1 text-lg text-slate-500"}>
          Schön, dass du da bist.
        </p>
      </div>
      {onToggleEditor && (
        <Button
          type="button"
          data-testid="profile-presentation-button"
          aria-label="Profil bearbeiten"
          aria-expanded={editorOpen}
          className="min-h-16 shrink-0 text-white"
          style={{ backgroundColor: accent }}
          onClick={onToggleEditor}
        >
          <Palette aria-hidden="true" className="size-7" />
          Profil
        </Button>
      )}
    </header>
  );
}
