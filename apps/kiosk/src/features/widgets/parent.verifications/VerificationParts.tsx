// The pieces the confirmations widget is drawn with: a card per item, its badges, the accept
// button and the prompt for a parent's sign-in.
import { Check, Lock } from "lucide-react";
import type { ReactNode } from "react";

import { Button, mergeClasses } from "../../../ui";

export function ParentLoginPrompt({ onLogin }: { onLogin(): void }) {
  return (
    <div
      data-testid="parent-verifications-auth-required"
      className="flex flex-wrap items-center gap-3 rounded-2xl border border-slate-200 bg-slate-50 p-3"
    >
      <Lock aria-hidden="true" className="size-6 shrink-0 text-slate-500" />
      <div className="min-w-0 flex-1">
        <p className="m-0 font-bold text-slate-900">Eltern-Anmeldung erforderlich</p>
        <p className="m-0 text-sm text-slate-600">Aufgaben können erst nach Anmeldung bestätigt werden.</p>
      </div>
      <Button
        type="button"
        variant="secondary"
        data-testid="parent-verifications-login-button"
        className="widget-action"
        onClick={onLogin}
      >
        Login
      </Button>
    </div>
  );
}

export function AcceptButton({ testId, disabled, onClick }: { testId: string; disabled: boolean; onClick(): void }) {
  return (
    <Button type="button" data-testid={testId} className="widget-action" disabled={disabled} onClick={onClick}>
      <Check aria-hidden="true" className="size-5" />
      Akzeptieren
    </Button>
  );
}

export function Badge({ children, className, testId }: { children: ReactNode; className: string; testId?: string }) {
  return (
    <span
      data-testid={testId}
      className={mergeClasses("inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-xs font-bold", className)}
    >
      {children}
    </span>
  );
}

export function ItemCard({
  testId,
  className,
  badges,
  title,
  lines,
  children,
}: {
  testId: string;
  className: string;
  badges: ReactNode;
  title: string;
  lines: readonly string[];
  children: ReactNode;
}) {
  return (
    <li
      data-testid={testId}
      className={mergeClasses("flex flex-wrap items-center gap-3 rounded-2xl border p-3", className)}
    >
      <div className="min-w-0 flex-1">
        <div className="flex flex-wrap items-center gap-2">{badges}</div>
        <p className="m-0 mt-1 text-base font-semibold break-words">{title}</p>
        {lines.map((line) => (
          <p key={line} className="m-0 text-sm opacity-80">
            {line}
          </p>
        ))}
      </div>
      <div className="flex flex-wrap gap-2">{children}</div>
    </li>
  );
}
