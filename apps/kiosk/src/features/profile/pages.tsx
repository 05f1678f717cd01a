// The personal page by its page key in the route table, loaded on first use.
import type { ComponentType } from "react";

import { lazyPart } from "../../lib/lazyPart";

const ProfilePage = lazyPart(() => import("./ProfilePage").then((m) => ({ default: m.ProfilePage })));

export const profilePages: Record<string, ComponentType> = { profile: ProfilePage };
