// The family's home page by its page key in the route table, loaded on first use.
import { type ComponentType, lazy } from "react";

const FamilyHomePage = lazy(() => import("./FamilyHomePage").then((m) => ({ default: m.FamilyHomePage })));

export const homePages: Record<string, ComponentType> = { "family-home": FamilyHomePage };
