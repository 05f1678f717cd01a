// Mouths of the avatar option model that the avataaars artwork lacks, drawn in its style:
// the same place on the face, black at 70 % over the skin.
import type { ReactElement } from "react";

function SideSmile() {
  return (
    <g transform="translate(2, 52)" fill="#000000" fillOpacity="0.7">
      <path d="M40.6,16.4 C43.4,26.6 57.2,31.2 68.9,20.6 C70.6,19.1 69.6,16.2 67.2,16.6 C58.3,18.2 49.6,18.7 43.5,14.6 C41.9,13.6 40.1,14.6 40.6,16.4 Z" />
      <path
        d="M71.2,13.6 C73.1,15.6 73.6,18.6 72.4,21.2"
        fill="none"
        stroke="#000000"
        strokeOpacity="0.5"
        strokeWidth="2"
        strokeLinecap="round"
      />
    </g>
  );
}

function SideChew() {
  return (
    <g transform="translate(2, 52)" fill="none" stroke="#000000" strokeLinecap="round" strokeLinejoin="round">
      <path
        d="M47,22 C49.6,18.8 52.4,25.4 55,22 C57.6,18.8 60.4,25.4 63,22 C64.4,20.4 66,20.6 67.2,21.6"
        strokeOpacity="0.7"
        strokeWidth="3.2"
        transform="rotate(-7 57 22)"
      />
      <path d="M72,8.5 C80.5,12.5 80.5,29 72,33" strokeOpacity="0.16" strokeWidth="2.6" />
    </g>
  );
}

function Whistling() {
  return (
    <g transform="translate(2, 52)" fill="#000000">
      <ellipse cx="54" cy="21" rx="7.5" ry="8.5" fillOpacity="0.7" />
      <ellipse cx="54" cy="22" rx="3.6" ry="4.4" fillOpacity="0.45" />
      <g transform="translate(78, -6) rotate(12)" fillOpacity="0.55">
        <ellipse cx="3.4" cy="15" rx="3.8" ry="2.8" transform="rotate(-22 3.4 15)" />
        <rect x="6.2" y="0" width="2" height="15" rx="1" />
        <path d="M8.2,0 C12.6,1.4 14,4.8 12.6,8.4 C12,6 10.6,4.8 8.2,4.2 Z" />
      </g>
    </g>
  );
}

export const EXTRA_MOUTHS: Readonly<Record<string, () => ReactElement>> = {
  SideChew,
  SideSmile,
  Whistling,
};
