// The family's home page by its page key in the route table, loaded on first use.
import type { ComponentType } from "react";

import { lazyPart } from "../../lib/lazyPart";

const FamilyHomePage = lazyPart(() => import("./FamilyHomePage").then((m) => ({ default: m.FamilyHomePage })));

export const homePages: Record<string, ComponentType> = { "family-home": FamilyHomePage };
