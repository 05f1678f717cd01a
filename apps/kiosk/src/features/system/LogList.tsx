// The frame both log pages share: the back link and heading, a card of filters, the list of
// entries fetched page by page, its empty and loading lines and "Mehr laden".
import { type InfiniteData, useInfiniteQuery, type UseInfiniteQueryResult } from "@tanstack/react-query";
import type { InputHTMLAttributes, ReactNode } from "react";

import { BackLink, Button, Card, Field, fieldClass, PageTitle } from "../../ui";

/** One page of a log list as the core hands it out: its entries and the cursor of the next. */
export interface LogPage<Row> {
  rows: Row[];
  nextCursor: string | null;
}

/**
 * A log list read page by page under `queryKey`: `fetchPage` gets the cursor of the page to read
 * (null for the first). Gives the query and the rows of every page read so far.
 */
export function usePagedLog<Row>({
  queryKey,
  fetchPage,
  refetchInterval = false,
}: {
  queryKey: readonly unknown[];
  fetchPage: (cursor: string | null) => Promise<LogPage<Row>>;
  refetchInterval?: number | false;
}): { query: UseInfiniteQueryResult<InfiniteData<LogPage<Row>>>; rows: Row[] } {
  const query = useInfiniteQuery({
    queryKey,
    queryFn: ({ pageParam }) => fetchPage(pageParam),
    initialPageParam: null as string | null,
    getNextPageParam: (last) => last.nextCursor,
    refetchInterval,
  });
  return { query, rows: query.data?.pages.flatMap((p) => p.rows) ?? [] };
}

/** A labelled choice among `choices` (value, text). */
export function ChoiceFilter<T extends string>({
  label,
  testId,
  value,
  choices,
  onChange,
}: {
  label: string;
  testId: string;
  value: T;
  choices: readonly (readonly [T, string])[];
  onChange: (value: T) => void;
}) {
  return (
    <Field label={label} className="min-w-0">
      {({ id }) => (
        <select
          id={id}
          className={fieldClass}
          data-testid={testId}
          value={value}
          onChange={(e) => onChange(e.target.value as T)}
        >
          {choices.map(([choice, text]) => (
            <option key={choice} value={choice}>
              {text}
            </option>
          ))}
        </select>
      )}
    </Field>
  );
}

/** A labelled input of a filter card; further input attributes go to the input. */
export function InputFilter({
  label,
  testId,
  value,
  onChange,
  children,
  ...input
}: {
  label: string;
  testId: string;
  value: string | number;
  onChange: (text: string) => void;
  /** Drawn after the input, inside the field (a datalist). */
  children?: ReactNode;
} & Omit<InputHTMLAttributes<HTMLInputElement>, "id" | "value" | "onChange" | "children" | "className">) {
  return (
    <Field label={label} className="min-w-0">
      {({ id }) => (
        <>
          <input
            {...input}
            id={id}
            className={fieldClass}
            data-testid={testId}
            value={value}
            onChange={(e) => onChange(e.target.value)}
          />
          {children}
        </>
      )}
    </Field>
  );
}

/** The "Suche" field of a log list. */
export function SearchFilter(props: {
  placeholder: string;
  testId: string;
  value: string;
  onChange: (value: string) => void;
}) {
  return <InputFilter label="Suche" type="search" {...props} />;
}

export interface LogListPageProps<Row> {
  testIds: { page: string; list: string; row: string; more: string; loading?: string };
  kicker: string;
  title: string;
  /** What stands at the right of the heading. */
  aside: ReactNode;
  /** The filter fields, four in a row on a wide screen. */
  filters: ReactNode;
  query: Pick<UseInfiniteQueryResult, "isFetching" | "hasNextPage" | "isFetchingNextPage" | "fetchNextPage">;
  rows: readonly Row[];
  rowKey: (row: Row) => string;
  renderRow: (row: Row) => ReactNode;
  emptyText: string;
  loadingText: string;
}

export function LogListPage<Row>(props: LogListPageProps<Row>) {
  const { testIds, query, rows } = props;
  return (
    <main className="mx-auto flex max-w-6xl flex-col gap-6 p-6 text-slate-950" data-testid={testIds.page}>
      <BackLink to="/parents" />
      <PageTitle kicker={props.kicker} title={props.title}>
        {props.aside}
      </PageTitle>

      <Card className="grid grid-cols-1 gap-4 md:grid-cols-4">{props.filters}</Card>

      <ul className="flex flex-col gap-3" data-testid={testIds.list}>
        {rows.map((row) => (
          <li key={props.rowKey(row)} data-testid={testIds.row}>
            {props.renderRow(row)}
          </li>
        ))}
      </ul>
      {rows.length === 0 && !query.isFetching ? <p className="text-slate-500">{props.emptyText}</p> : null}
      {query.isFetching ? (
        <p className="text-slate-500" role="status" data-testid={testIds.loading}>
          {props.loadingText}
        </p>
      ) : null}
      {query.hasNextPage ? (
        <Button
          variant="secondary"
          type="button"
          className="self-center"
          data-testid={testIds.more}
          disabled={query.isFetchingNextPage}
          onClick={() => void query.fetchNextPage()}
        >
          Mehr laden
        </Button>
      ) : null}
    </main>
  );
}
