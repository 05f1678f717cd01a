// The identification page of a person by its page key in the route table, loaded on first use.
import type { ComponentType } from "react";

import { lazyPart } from "../../lib/lazyPart";

const PersonAccessPage = lazyPart(() => import("./PersonAccessPage").then((m) => ({ default: m.PersonAccessPage })));

export const accessPages: Record<string, ComponentType> = { "person-access": PersonAccessPage };
