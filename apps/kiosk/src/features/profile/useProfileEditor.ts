// The profile editor's state: open or closed, the look being changed and the PIN being typed.
import type { User } from "@pellora/contracts";
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useMemo, useState } from "react";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import type { AppearanceValue } from "../people";
import { usePinChange } from "../people";
import { draftOf, presentationBody } from "./profileRules";

const NO_DRAFT: AppearanceValue = { avatar: null, color: null, theme: null, backgroundColor: null };

export function useProfileEditor(id: string, user: User | undefined, token: string | null) {
  const queryClient = useQueryClient();
  const saved = useMemo(
    () => (user ? draftOf(user) : NO_DRAFT),
    // The draft follows the record's values, not each refetch's new object.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [user?.avatar, user?.color, user?.theme, user?.backgroundColor],
  );
  const [open, setOpen] = useState(false);
  const [draft, setDraft] = useState<AppearanceValue>(NO_DRAFT);
  // Whenever the record's look changes (first load, a save), the draft starts from it again.
  const [draftBase, setDraftBase] = useState<AppearanceValue>(NO_DRAFT);
  if (draftBase !== saved) {
    setDraftBase(saved);
    setDraft(saved);
  }
  const pin = usePinChange({
    userId: id,
    token,
    invalidate: [queryKeys.userDashboard(id), queryKeys.users()],
    failureText: () => "PIN konnte nicht gespeichert werden.",
  });

  // A new person's page starts with the editor closed and nothing typed.
  const [shownId, setShownId] = useState(id);
  if (shownId !== id) {
    setShownId(id);
    setOpen(false);
    pin.reset();
  }

  const close = () => {
    setOpen(false);
    pin.clearInput();
  };

  const savePresentation = useMutation({
    mutationFn: () => coreApi.updateUserPresentation(id, presentationBody(draft), token),
    onSuccess: async () => {
      close();
      for (const key of [queryKeys.userDashboard(id), queryKeys.familyDashboard(), queryKeys.users()]) {
        await queryClient.invalidateQueries({ queryKey: key });
      }
    },
  });

  return {
    open,
    toggle: () => (open ? close() : setOpen(true)),
    close,
    draft,
    setDraft,
    pin,
    savePresentation,
  };
}

export type ProfileEditorState = ReturnType<typeof useProfileEditor>;
