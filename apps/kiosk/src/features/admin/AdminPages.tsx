// The frames the parent area's list and form pages share: the record a form edits (or the copy
// it starts from), the removal of a listed record, a list's loading lines, and the page around
// a list or a form.
import { type QueryKey, useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { type ReactNode, useState } from "react";
import { useLocation, useParams } from "react-router";

import { coreErrorText } from "../../api/errors";
import { queryKeys } from "../../api/queryKeys";
import { BackLink, Card, ErrorLine, LoadError, PageHead } from "../../ui";
import { useUsers } from "../people";
import { FormButtons, NewLink, useFormSave } from "./AdminForm";
import { useAdoptRecord } from "./AdminKit";

/**
 * The state of a form that creates a record or, with `editing`, changes the fetched one. A new
 * form starts from `fromCopy` of the router's state (a record handed over by "Noch mal" or
 * "duplizieren") when it gives one, else from `blank`; an edited one takes the record over once
 * it arrives.
 */
export function useRecordForm<F extends object, R>({
  editing,
  blank,
  fromCopy,
  queryKey,
  fetch,
  fromRecord,
}: {
  editing: boolean;
  blank: F;
  fromCopy?: (routerState: unknown) => F | null;
  queryKey: QueryKey;
  fetch: () => Promise<R>;
  fromRecord: (record: R) => F;
}) {
  const location = useLocation();
  const [form, setForm] = useState<F>(() => (editing ? null : fromCopy?.(location.state)) ?? blank);
  const set = (patch: Partial<F>) => setForm((f) => ({ ...f, ...patch }));
  const record = useQuery({ queryKey, queryFn: fetch, enabled: editing });
  useAdoptRecord(record.data, (r) => setForm(fromRecord(r)));
  return { form, set, record };
}

/**
 * A form page of a listed record: the route's `param` names the edited record (none: a new one,
 * perhaps a copy); saving checks the form, sends it, refreshes the list, the saved record and the
 * board, and leaves for `leaveTo`. The people to choose from come along.
 */
export function useAdminFormPage<F extends object, R, B, S extends { id: string }>({
  token,
  param,
  blank,
  fromCopy,
  recordKey,
  fetch,
  fromRecord,
  listKey,
  check,
  body,
  create,
  update,
  leaveTo,
  fallback,
}: {
  token: string;
  param: string;
  blank: F;
  fromCopy?: (routerState: unknown) => F | null;
  recordKey: (id: string | undefined) => QueryKey;
  fetch: (id: string) => Promise<R>;
  fromRecord: (record: R) => F;
  listKey: QueryKey;
  check: (form: F) => string | null;
  /** What is sent for the form: a new record, or the changes of the edited one. */
  body: (form: F) => B;
  create: (body: B) => Promise<S>;
  update: (id: string, body: B) => Promise<S>;
  leaveTo: string;
  fallback: string;
}) {
  const id = useParams()[param];
  const editing = id !== undefined;
  const users = useUsers(token);
  const { form, set, record } = useRecordForm<F, R>({
    editing,
    blank,
    fromCopy,
    queryKey: recordKey(id),
    fetch: () => fetch(id ?? ""),
    fromRecord,
  });
  const saving = useFormSave({
    check: () => check(form),
    save: () => (id !== undefined ? update(id, body(form)) : create(body(form))),
    keys: (saved) => [listKey, recordKey(saved.id), queryKeys.dashboard()],
    leaveTo,
    fallback,
  });
  return { editing, form, set, record, save: saving, users: users.data ?? [] };
}

/** Removing a listed record by id; `keys` are invalidated one after another once it is gone. */
export function useRemoval(remove: (id: string) => Promise<unknown>, keys: readonly QueryKey[]) {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: remove,
    onSuccess: async () => {
      for (const queryKey of keys) await queryClient.invalidateQueries({ queryKey });
    },
  });
}

interface ListQuery {
  isError: boolean;
  isPending: boolean;
  isSuccess: boolean;
  error: unknown;
  refetch: () => unknown;
}

/** A query's failed load with a retry; nothing while it has not failed. */
export function QueryLoadError({ query }: { query: Pick<ListQuery, "isError" | "error" | "refetch"> }) {
  return query.isError ? (
    <LoadError message={coreErrorText(query.error, "Unbekannter Fehler")} onRetry={() => void query.refetch()} />
  ) : null;
}

/** A list's failed load with a retry, its loading line and, once loaded and `isEmpty`, `empty`. */
export function ListLoadLines({
  query,
  loading,
  empty,
  isEmpty = false,
}: {
  query: ListQuery;
  loading: string;
  empty?: string;
  isEmpty?: boolean;
}) {
  return (
    <>
      <QueryLoadError query={query} />
      {query.isPending ? <p className="text-slate-500">{loading}</p> : null}
      {empty && query.isSuccess && isEmpty ? <p className="text-slate-500">{empty}</p> : null}
    </>
  );
}

/** A list page of the parent area: back to "/parents", the heading and the "new" link. */
export function AdminListPage({
  testId,
  overline,
  title,
  newTo,
  newTestId,
  newLabel,
  children,
}: {
  testId: string;
  overline: string;
  title: string;
  newTo: string;
  newTestId: string;
  newLabel: string;
  children: ReactNode;
}) {
  return (
    <main className="mx-auto flex max-w-5xl flex-col gap-6 p-6 text-slate-950" data-testid={testId}>
      <PageHead
        back={<BackLink to="/parents" testId="parent-back-button" />}
        overline={overline}
        title={title}
        action={
          <NewLink to={newTo} testId={newTestId}>
            {newLabel}
          </NewLink>
        }
      />
      {children}
    </main>
  );
}

/**
 * A form page of the parent area that leaves for its list: the fields in one card, under them
 * the first failing rule (or the core's message) and a failed load of the edited record, then
 * the buttons. Saving waits for the people to choose from, a running save and the edited record.
 * Test ids start with `name` ("task": "task-form-page", "task-form-error", "task-save-button").
 */
export function AdminFormPage({
  name,
  listPath,
  title,
  page,
  loadFailedText,
  children,
}: {
  name: string;
  listPath: string;
  title: string;
  page: Pick<ReturnType<typeof useAdminFormPage>, "editing" | "record" | "save" | "users">;
  loadFailedText: string;
  children: ReactNode;
}) {
  const { editing, record, save } = page;
  const saveDisabled = page.users.length === 0 || save.isPending || (editing && record.isPending);
  return (
    <main className="mx-auto flex max-w-4xl flex-col gap-6 p-6 text-slate-950" data-testid={`${name}-form-page`}>
      <PageHead back={<BackLink to={listPath} testId="parent-back-button" />} title={title} />
      <Card className="flex flex-col gap-5">
        {children}
        <ErrorLine message={save.error} testId={`${name}-form-error`} />
        {editing && record.isError ? (
          <p role="alert" className="font-semibold text-red-600">
            {loadFailedText}
          </p>
        ) : null}
      </Card>
      <FormButtons
        cancelTo={listPath}
        saveTestId={`${name}-save-button`}
        saveDisabled={saveDisabled}
        onSave={save.submit}
      />
    </main>
  );
}
