// The open profile editor: the person's look (for those who may change it), their PIN (for those
// who may change it) and the save of the look.
import type { User } from "@pellora/contracts";
import { Save, X } from "lucide-react";

import { ActionButton, Button, Card } from "../../ui";
import { AppearanceEditor } from "../people";
import { PinSection } from "../people";
import type { ProfileEditorState } from "./useProfileEditor";

export function ProfileEditorCard({
  editor,
  user,
  displayName,
  canEditPresentation,
  canChangePin,
}: {
  editor: ProfileEditorState;
  user: User | undefined;
  displayName: string;
  canEditPresentation: boolean;
  canChangePin: boolean;
}) {
  const { savePresentation } = editor;
  return (
    <Card aria-label="Profil" data-testid="profile-editor" className="flex flex-col gap-4">
      <div className="flex items-center justify-between gap-3">
        <h2 className="m-0 text-2xl font-bold">Profil</h2>
        <Button type="button" variant="ghost" aria-label="Profil schließen" onClick={editor.close}>
          <X aria-hidden="true" className="size-6" />
        </Button>
      </div>
      <AppearanceEditor
        displayName={displayName || "Profil"}
        value={editor.draft}
        onChange={editor.setDraft}
        showPresentation={canEditPresentation}
        accessCredentials={
          canChangePin ? (
            <PinSection
              pinConfigured={user?.pinConfigured ?? false}
              removeDisabled={user?.role === "PARENT"}
              {...editor.pin.sectionProps}
            />
          ) : undefined
        }
      />
      {savePresentation.isError && (
        <p role="alert" className="m-0 font-semibold text-red-700">
          Darstellung konnte nicht gespeichert werden.
        </p>
      )}
      {canEditPresentation && (
        <div className="flex justify-end">
          <ActionButton action={savePresentation} icon={Save} testId="profile-presentation-save-button">
            Speichern
          </ActionButton>
        </div>
      )}
    </Card>
  );
}
