// "/parents/people/new" and "/parents/people/:userId/edit": a person's name, role, rights, look
// and PIN. The only administrator keeps the right "admin"; the core has the last word on it.
import { Save, X } from "lucide-react";
import { Link } from "react-router";

import { BackLink, Button, Card } from "../../ui";
import { WithParentSession } from "../parents";
import { AppearanceEditor } from "./AppearanceEditor";
import { PersonDetailsCard } from "./PersonDetailsCard";
import { FirstPin, PersonPin } from "./PersonPinFields";
import { usePersonEditor } from "./usePersonEditor";

export function PersonEditorPage() {
  return <WithParentSession>{(token) => <PersonEditor token={token} />}</WithParentSession>;
}

function PersonEditor({ token }: { token: string }) {
  const editor = usePersonEditor(token);
  const { editing, person, form, users } = editor;

  if (editor.notFound) {
    return (
      <main className="mx-auto flex max-w-5xl flex-col gap-6 p-6 text-slate-950">
        <BackLink to="/parents/people" />
        <p role="alert" className="font-semibold text-red-700">
          Person konnte nicht geladen werden.
        </p>
      </main>
    );
  }

  let access = null;
  if (!editing) access = <FirstPin role={form.role} pin={form.pin} onChange={(pin) => editor.update({ pin })} />;
  else if (editor.showPin && person) access = <PersonPin person={person} token={token} />;

  return (
    <main className="mx-auto flex max-w-5xl flex-col gap-6 p-6 text-slate-950" data-testid="person-editor-page">
      <div className="flex flex-col gap-3">
        <BackLink to="/parents/people" testId="parent-back-button" />
        <h1 className="text-3xl font-black">{editing ? "Person bearbeiten" : "Neue Person"}</h1>
      </div>

      <form className="flex flex-col gap-6" onSubmit={(e) => void editor.save(e)} noValidate>
        <PersonDetailsCard editor={editor} />

        {editor.showAppearance || access ? (
          <Card>
            <AppearanceEditor
              displayName={form.displayName}
              value={editor.appearance}
              showPresentation={editor.showAppearance}
              onChange={editor.setAppearance}
              accessCredentials={access}
            />
          </Card>
        ) : null}

        <div className="flex flex-wrap justify-end gap-3">
          <Link
            to="/parents/people"
            className="inline-flex min-h-14 items-center gap-2 rounded-2xl bg-slate-100 px-5 font-semibold hover:bg-slate-200"
          >
            <X aria-hidden className="size-5" />
            Abbrechen
          </Link>
          <Button
            type="submit"
            data-testid="person-save-button"
            disabled={editor.saving || users.isPending || (editing && !person)}
          >
            <Save aria-hidden className="size-5" />
            Speichern
          </Button>
        </div>
      </form>
    </main>
  );
}
