// "/parent/profiles/:userId/access": how one person is recognized: their face for the camera
// (enrolled through the core and the vision sidecar, with its match threshold) and, for a
// parent, the passkeys they sign in with.
import { useQuery } from "@tanstack/react-query";
import { useParams } from "react-router";

import { coreApi } from "../../api/core";
import { queryKeys } from "../../api/queryKeys";
import { BackLink, PageTitle, RefreshButton } from "../../ui";
import { WithParentSession } from "../parents";
import { useUsers } from "../people";
import { FaceSection } from "./FaceSection";
import { PasskeysSection } from "./PasskeysSection";

export function PersonAccessPage() {
  const { userId = "" } = useParams();
  return <WithParentSession>{(token) => <AccessBody token={token} userId={userId} />}</WithParentSession>;
}

function AccessBody({ token, userId }: { token: string; userId: string }) {
  const users = useUsers(token);
  const person = users.data?.find((u) => u.id === userId);
  const faces = useQuery({
    queryKey: queryKeys.faceIdentities(userId),
    queryFn: () => coreApi.listFaceIdentities(userId, token),
  });
  return (
    <main className="mx-auto flex max-w-6xl flex-col gap-6 p-6 text-slate-950" data-testid="person-access-page">
      <BackLink to="/parents/people" testId="parent-back-button" />
      <PageTitle kicker="Identifikation" title={person?.displayName ?? "Person"} titleTestId="profile-access-heading">
        <RefreshButton onRefresh={() => faces.refetch()} />
      </PageTitle>
      <div className="grid grid-cols-1 items-start gap-6 lg:grid-cols-2">
        <FaceSection token={token} userId={userId} faces={faces.data ?? []} />
        {person?.role === "PARENT" ? <PasskeysSection token={token} userId={userId} /> : null}
      </div>
    </main>
  );
}
