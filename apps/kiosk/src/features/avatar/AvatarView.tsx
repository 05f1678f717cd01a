import {
  Component,
  type CSSProperties,
  lazy,
  type ReactNode,
  Suspense,
  useDeferredValue,
  useEffect,
  useMemo,
  useState,
} from "react";

import { resolveAvatar } from "./avatarCodec";
import { avatarLayers, drawable, requestAvatarParts } from "./avatarParts";

// The artwork is a chunk of its own: pages draw the box at once and the face a moment later.
const AvatarArt = lazy(() => import("./AvatarArt"));

export type AvatarViewProps = {
  /** The stored avatar: a preset key, fifteen digits, or null/undefined for none. */
  avatar?: string | null;
  className?: string;
  style?: CSSProperties;
  /** Prefixes the ids inside the drawing, e.g. "account-" + the person's id. */
  uid: string;
};

/** Leaves the box empty, rather than breaking the page, should the artwork fail to load or draw. */
class ArtBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  render() {
    return this.state.failed ? null : this.props.children;
  }
}

/** A person's avatar, filling its box. A value that is no avatar shows the default avatar. */
export function AvatarView({ avatar, className, style, uid }: AvatarViewProps) {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    const frame = requestAnimationFrame(() => setShown(true));
    return () => cancelAnimationFrame(frame);
  }, []);
  const resolved = useMemo(() => resolveAvatar(avatar), [avatar]);
  // The drawing's layers are asked for at once, every avatar of the page together, rather than as
  // the drawing gets to each.
  useEffect(() => requestAvatarParts(avatarLayers(drawable(resolved))), [resolved]);
  // A changed avatar keeps its old drawing until the layers of the new one have arrived.
  const options = useDeferredValue(resolved);

  return (
    <div className={className} style={{ width: "100%", height: "100%", ...style }}>
      {shown && (
        <ArtBoundary>
          <Suspense fallback={null}>
            <AvatarArt options={options} uid={uid} />
          </Suspense>
        </ArtBoundary>
      )}
    </div>
  );
}
