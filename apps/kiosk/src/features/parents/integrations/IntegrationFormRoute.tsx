// "/parents/integrations/<type>/new" and ".../<id>/edit": the form of the type the path names.
import { Suspense } from "react";
import { useLocation, useParams } from "react-router";

import { integrationTypeForPath } from "./integrationTypes";

export function IntegrationFormRoute() {
  const { pathname } = useLocation();
  const { integrationId } = useParams();
  const info = integrationTypeForPath(pathname);
  if (!info) {
    return <main className="p-8 text-lg text-slate-700">Unbekannter Verbindungstyp.</main>;
  }
  const Form = info.FormComponent;
  return (
    <Suspense fallback={<main className="p-8 text-lg text-slate-500">Formular wird geladen.</main>}>
      {/* A new key per connection: the fields of one never show in another's form. */}
      <Form key={integrationId ?? "new"} integrationId={integrationId ?? null} />
    </Suspense>
  );
}
