// Draws an avatar from its fifteen options with the layers of the avataaars artwork
// (@gamepark/avataaars, MIT). The layers are composed here rather than through the package's
// own root component, so that the backdrop takes any colour and shape of ours, and so that the
// options the package draws but does not select (a short hair style, an eyebrow) and the three
// mouths it lacks are drawn too.
// Each named layer (hair, clothes, eyes, eyebrows, mouth, glasses) loads on first use
// (`AvatarPart`), so the drawing waits (Suspense) until the layers it shows have arrived.
// The package is pinned to one version: these imports name its files.
import AvatarContext from "@gamepark/avataaars/dist/avatar/AvatarContext";
import type AvatarProps from "@gamepark/avataaars/dist/avatar/AvatarProps";
import Nose from "@gamepark/avataaars/dist/avatar/face/nose/Default";
import Skin from "@gamepark/avataaars/dist/avatar/Skin";

import { hairHex, paletteHex, skinHex } from "./avatarColors";
import type { CompleteAvatarOptions } from "./avatarModel";
import { avatarLayers, AvatarPart, drawable, requestAvatarParts } from "./avatarParts";
import { EXTRA_MOUTHS } from "./extraMouths";

// Outline of head, neck and shoulders, and the backdrop's clip: the head may rise above the
// circle, the shoulders end at its rim.
const BODY =
  "M124,144.610951 L124,163 L128,163 C167.764502,163 200,195.235498 200,235 L200,244 L0,244 L0,235 " +
  "C0,195.235498 32.235498,163 72,163 L76,163 L76,144.610951 C58.7626345,136.422372 46.3722246,119.687011 " +
  "44.3051388,99.8812385 C38.4803105,99.0577866 34,94.0521096 34,88 L34,74 C34,68.0540074 38.3245733,63.1180731 " +
  "44,62.1659169 L44,56 C44,25.072054 69.072054,0 100,0 C130.927946,0 156,25.072054 156,56 L156,62.1659169 " +
  "C161.675427,63.1180731 166,68.0540074 166,74 L166,88 C166,94.0521096 161.51969,99.0577866 155.694861,99.8812385 " +
  "C153.627775,119.687011 141.237365,136.422372 124,144.610951 Z";
const BODY_SHADOW =
  "M156,79 L156,102 C156,132.927946 130.927946,158 100,158 C69.072054,158 44,132.927946 44,102 L44,79 L44,94 " +
  "C44,124.927946 69.072054,150 100,150 C130.927946,150 156,124.927946 156,94 L156,79 Z";
const CIRCLE_CLIP =
  "M12,160 C12,226.27417 65.72583,280 132,280 C198.27417,280 252,226.27417 252,160 L264,160 L264,0 L0,0 L0,160 Z";

/** An id prefix made safe for ids and `url(#…)` references: other characters become `_hex_`. */
export function safeIdPrefix(uid: string): string {
  return Array.from(uid, (ch) => (/[A-Za-z0-9_-]/.test(ch) ? ch : `_${ch.codePointAt(0)!.toString(16)}_`)).join("");
}

export type AvatarArtProps = { options: CompleteAvatarOptions; uid: string; className?: string };

export default function AvatarArt({ options, uid, className }: AvatarArtProps) {
  const o = drawable(options);
  const prefix = safeIdPrefix(uid);
  const clipId = `${prefix}avatar-clip`;
  const bodyId = `${prefix}avatar-body`;
  const bodyMaskId = `${prefix}avatar-body-mask`;
  const circle = o.backdropType === "Circle";
  const context = {
    topType: o.topType,
    accessoriesType: o.accessoriesType,
    hatColor: paletteHex(o.hatColor, "Black"),
    hairColor: hairHex(o.hairColor, "Black"),
    facialHairType: o.facialHairType,
    facialHairColor: hairHex(o.facialHairColor, "BrownDark"),
    clotheType: o.clotheType,
    clotheColor: paletteHex(o.clotheColor, "Heather"),
    graphicType: o.graphicType,
    eyeType: o.eyeType,
    eyebrowType: o.eyebrowType,
    mouthType: o.mouthType,
    skinColor: skinHex(o.skinColor, "Tanned"),
  } as unknown as AvatarProps;
  const ExtraMouth = EXTRA_MOUTHS[o.mouthType];
  requestAvatarParts(avatarLayers(o));

  return (
    <AvatarContext.Provider value={context}>
      <svg
        viewBox="0 0 264 280"
        width="100%"
        height="100%"
        preserveAspectRatio="xMidYMid meet"
        className={className}
        aria-hidden="true"
        focusable="false"
        data-avatar-top={o.topType}
      >
        <defs>
          <path id={bodyId} d={BODY} />
          <mask id={bodyMaskId} fill="white">
            <use href={`#${bodyId}`} />
          </mask>
          <clipPath id={clipId}>
            <path d={CIRCLE_CLIP} />
          </clipPath>
        </defs>
        {circle && <circle cx="132" cy="160" r="120" fill={paletteHex(o.backdropColor, "PastelBlue")} />}
        <g
          stroke="none"
          strokeWidth="1"
          fill="none"
          fillRule="evenodd"
          clipPath={circle ? `url(#${clipId})` : undefined}
        >
          <g transform="translate(32, 36)">
            <use fill="#D0C6AC" href={`#${bodyId}`} />
            <Skin maskID={bodyMaskId} />
            <path fillOpacity="0.1" fill="#000000" mask={`url(#${bodyMaskId})`} d={BODY_SHADOW} />
          </g>
          <AvatarPart kind="clothe" name={o.clotheType} />
          <g transform="translate(76, 82)" fill="#000000">
            {ExtraMouth ? <ExtraMouth /> : <AvatarPart kind="mouth" name={o.mouthType} />}
            <Nose />
            <AvatarPart kind="eye" name={o.eyeType} />
            <AvatarPart kind="eyebrow" name={o.eyebrowType} />
          </g>
          <AvatarPart kind="top" name={o.topType}>
            <AvatarPart kind="accessory" name={o.accessoriesType} />
          </AvatarPart>
        </g>
      </svg>
    </AvatarContext.Provider>
  );
}
