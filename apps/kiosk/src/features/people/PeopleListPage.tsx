// "/parents/people": every person of the family with role, rights and the ways to edit, delete
// and manage their identification. The only administrator cannot be deleted.
import type { User } from "@pellora/contracts";
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { Fingerprint, Pencil, Plus, Trash2 } from "lucide-react";
import { Link } from "react-router";

import { coreApi } from "../../api/core";
import { coreErrorText } from "../../api/errors";
import { queryKeys } from "../../api/queryKeys";
import { BackLink, Button, Card } from "../../ui";
import { useKioskSessionStore } from "../auth";
import { usePermissions } from "../auth";
import { AvatarView } from "../avatar";
import { WithParentSession } from "../parents";
import { isLastAdmin, ROLE_LABELS, sortPersons } from "./personForm";
import { useUsers } from "./usersQuery";

const rowButton =
  "inline-flex min-h-12 items-center gap-2 rounded-2xl px-4 font-semibold transition active:scale-[0.98]";

export function PeopleListPage() {
  return <WithParentSession>{(token) => <PeopleList token={token} />}</WithParentSession>;
}

function PeopleList({ token }: { token: string }) {
  const queryClient = useQueryClient();
  const actorId = useKioskSessionStore((s) => s.sessionUserId);
  const permissions = usePermissions(actorId);
  const users = useUsers(token);
  const people = sortPersons(users.data ?? []);
  const mayManage = permissions.hasPermission("admin.users.manage");
  const mayDelete = permissions.hasPermission("admin.users.delete");

  const remove = useMutation({
    mutationFn: (id: string) => coreApi.deleteUser(id, token),
    onSuccess: async () => {
      await queryClient.invalidateQueries({ queryKey: queryKeys.users() });
      await queryClient.invalidateQueries({ queryKey: queryKeys.dashboard() });
    },
    // The core's answer wins: a refused delete shows the family as the core now has it.
    onError: () => void queryClient.invalidateQueries({ queryKey: queryKeys.users() }),
  });

  return (
    <main className="mx-auto flex max-w-5xl flex-col gap-6 p-6 text-slate-950" data-testid="people-page">
      <div className="flex flex-wrap items-end justify-between gap-4">
        <div className="flex flex-col gap-3">
          <BackLink to="/parents" testId="parent-back-button" />
          <div>
            <p className="text-sm font-semibold tracking-wide text-slate-500 uppercase">Accounts</p>
            <h1 className="text-3xl font-black">Personenverwaltung</h1>
          </div>
        </div>
        {mayManage ? (
          <Link
            to="/parents/people/new"
            data-testid="people-new-button"
            className={`${rowButton} bg-slate-950 text-white hover:bg-slate-800`}
          >
            <Plus aria-hidden className="size-5" />
            Neu anlegen
          </Link>
        ) : null}
      </div>

      {users.isError ? (
        <p role="alert" className="font-semibold text-red-700">
          {coreErrorText(users.error, "Personen konnten nicht geladen werden.")}
        </p>
      ) : null}
      {people.length === 0 ? <p className="text-slate-500">Keine Personen.</p> : null}

      <ul className="flex flex-col gap-4">
        {people.map((person) => (
          <li key={person.id}>
            <PersonRow
              person={person}
              mayManage={mayManage}
              mayDelete={mayDelete}
              deleteBlocked={isLastAdmin(person, people) || remove.isPending}
              onDelete={() => remove.mutate(person.id)}
            />
          </li>
        ))}
      </ul>

      {remove.isError ? (
        <p role="alert" className="font-semibold text-red-700" data-testid="people-delete-error">
          {coreErrorText(remove.error, "Person konnte nicht gelöscht werden.")}
        </p>
      ) : null}
    </main>
  );
}

function PersonRow({
  person,
  mayManage,
  mayDelete,
  deleteBlocked,
  onDelete,
}: {
  person: User;
  mayManage: boolean;
  mayDelete: boolean;
  deleteBlocked: boolean;
  onDelete: () => void;
}) {
  const id = encodeURIComponent(person.id);
  const admin = person.permissions.includes("admin");
  return (
    <Card data-testid={`person-row-${person.id}`} className="flex flex-wrap items-center gap-4">
      <div
        className="size-16 shrink-0 overflow-hidden rounded-2xl bg-slate-100"
        data-testid={`person-avatar-${person.id}`}
      >
        <AvatarView avatar={person.avatar} uid={`person-row-${person.id}`} />
      </div>
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        <div className="flex flex-wrap items-center gap-2">
          <span className="text-xl font-bold break-words">{person.displayName}</span>
          <span className="rounded-full bg-slate-100 px-3 py-0.5 text-sm font-semibold text-slate-700">
            {ROLE_LABELS[person.role]}
          </span>
          {admin ? (
            <span className="rounded-full bg-amber-100 px-3 py-0.5 text-sm font-semibold text-amber-800">Admin</span>
          ) : null}
        </div>
        <p className="text-sm break-words text-slate-600">
          {person.permissions.length === 0 ? "Keine Rechte" : `Rechte: ${person.permissions.join(", ")}`}
        </p>
      </div>
      <div className="flex flex-wrap gap-2">
        <Link
          to={`/parent/profiles/${id}/access`}
          data-testid={`person-access-${person.id}`}
          className={`${rowButton} bg-slate-100 hover:bg-slate-200`}
        >
          <Fingerprint aria-hidden className="size-5" />
          Identifikation verwalten
        </Link>
        {mayManage ? (
          <Link to={`/parents/people/${id}/edit`} className={`${rowButton} bg-slate-100 hover:bg-slate-200`}>
            <Pencil aria-hidden className="size-5" />
            Person bearbeiten
          </Link>
        ) : null}
        {mayDelete ? (
          <Button
            type="button"
            variant="ghost"
            className="min-h-12 text-red-700 hover:bg-red-50"
            disabled={deleteBlocked}
            title={deleteBlocked ? "Die einzige Person mit Adminrechten bleibt bestehen." : undefined}
            onClick={onDelete}
          >
            <Trash2 aria-hidden className="size-5" />
            Person löschen
          </Button>
        ) : null}
      </div>
    </Card>
  );
}
