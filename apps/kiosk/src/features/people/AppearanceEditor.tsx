// How a person looks on the kiosk: avatar, dashboard theme and colours, and a slot for the
// person's access data. A pure form: every pick goes to the owner, which saves.
import { isColour, type Theme } from "@pellora/contracts";
import { Shuffle } from "lucide-react";
import type { ReactNode } from "react";

import { Accordion, type AccordionEntry, Button, mergeClasses } from "../../ui";
import {
  AVATAR_EDITOR_OPTIONS,
  type AvatarKey,
  avatarValueFromOptions,
  AvatarView,
  randomAvatarOptions,
  resolveAvatar,
} from "../avatar";
import {
  ACCENT_SWATCHES,
  type AppearanceValue,
  AVATAR_PICKERS,
  avatarOptionLabel,
  type AvatarPicker,
  avatarSwatchColor,
  BACKGROUND_SWATCHES,
  colourOr,
  DEFAULT_ACCENT_COLOR,
  DEFAULT_BACKGROUND_COLOR,
  DEFAULT_THEME,
  THEME_CHOICES,
} from "./appearance";

export interface AppearanceEditorProps {
  displayName: string;
  value: AppearanceValue;
  onChange: (value: AppearanceValue) => void;
  showPresentation?: boolean;
  accessCredentials?: ReactNode;
}

const CURRENT_RING = "ring-4 ring-slate-900 ring-offset-2";

export function AppearanceEditor({
  displayName,
  value,
  onChange,
  showPresentation = true,
  accessCredentials,
}: AppearanceEditorProps) {
  const items: AccordionEntry[] = [];
  if (showPresentation) {
    items.push(
      {
        id: "avatar",
        title: "Avatar",
        content: <AvatarItem displayName={displayName} value={value} onChange={onChange} />,
      },
      { id: "dashboard-design", title: "Dashboard Design", content: <DesignItem value={value} onChange={onChange} /> },
    );
  }
  if (accessCredentials !== undefined && accessCredentials !== null && accessCredentials !== false) {
    items.push({ id: "access-credentials", title: "Zugangsdaten", content: accessCredentials });
  }
  return (
    <section aria-label="Darstellung" className="flex flex-col gap-3">
      <Accordion items={items} />
    </section>
  );
}

type ItemProps = Pick<AppearanceEditorProps, "value" | "onChange">;

function AvatarItem({ displayName, value, onChange }: ItemProps & { displayName: string }) {
  const current = resolveAvatar(value.avatar);
  const background = colourOr(value.backgroundColor, DEFAULT_BACKGROUND_COLOR);
  const pick = (key: AvatarKey, option: string) =>
    onChange({ ...value, avatar: avatarValueFromOptions({ ...current, [key]: option }) });
  const shuffle = () =>
    onChange({ ...value, avatar: avatarValueFromOptions(randomAvatarOptions(AVATAR_EDITOR_OPTIONS)) });

  return (
    <div className="flex flex-col gap-5">
      <div
        className="flex items-center gap-5 rounded-2xl border border-slate-200 p-4"
        style={{ backgroundColor: background }}
        data-testid="appearance-preview"
      >
        <div className="size-24 shrink-0">
          <AvatarView avatar={value.avatar} uid={`preview-${displayName || "profile"}`} />
        </div>
        <div className="min-w-0 flex-1">
          <p className="m-0 text-sm font-semibold uppercase tracking-wide text-slate-500">Vorschau</p>
          <p className="m-0 truncate text-2xl font-bold text-slate-900">Hallo, {displayName || "Profil"}</p>
        </div>
        <Button type="button" variant="secondary" onClick={shuffle}>
          <Shuffle aria-hidden="true" className="size-5" />
          Zufall
        </Button>
      </div>
      {AVATAR_PICKERS.map((p) => (
        <OptionPicker key={p.key} picker={p} current={current[p.key]} onPick={(option) => pick(p.key, option)} />
      ))}
    </div>
  );
}

function OptionPicker({
  picker,
  current,
  onPick,
}: {
  picker: AvatarPicker;
  current: string;
  onPick: (option: string) => void;
}) {
  return (
    <div role="group" aria-label={picker.heading}>
      <h4 className="mb-2 text-base font-bold text-slate-800">{picker.heading}</h4>
      <div className="flex flex-wrap gap-2">
        {picker.values.map((option) => {
          const selected = option === current;
          const name = `${picker.heading} ${option}`;
          return picker.kind === "colour" ? (
            <button
              key={option}
              type="button"
              aria-label={name}
              aria-pressed={selected}
              title={avatarOptionLabel(option)}
              onClick={() => onPick(option)}
              className={mergeClasses(
                "size-12 cursor-pointer rounded-xl border border-slate-300 transition active:scale-95",
                selected && CURRENT_RING,
              )}
              style={{ backgroundColor: avatarSwatchColor(option) }}
            />
          ) : (
            <button
              key={option}
              type="button"
              aria-label={name}
              aria-pressed={selected}
              onClick={() => onPick(option)}
              className={mergeClasses(
                "min-h-12 cursor-pointer rounded-xl border border-slate-300 bg-white px-3 text-base font-semibold text-slate-800 transition active:scale-95",
                selected && `${CURRENT_RING} bg-slate-100`,
              )}
            >
              {avatarOptionLabel(option)}
            </button>
          );
        })}
      </div>
    </div>
  );
}

function DesignItem({ value, onChange }: ItemProps) {
  const theme: Theme = value.theme ?? DEFAULT_THEME;
  return (
    <div className="flex flex-col gap-5">
      <div role="group" aria-label="Theme">
        <h4 className="mb-2 text-base font-bold text-slate-800">Theme</h4>
        <div className="flex flex-wrap gap-2">
          {THEME_CHOICES.map((choice) => (
            <Button
              key={choice.theme}
              type="button"
              variant={choice.theme === theme ? "primary" : "secondary"}
              aria-pressed={choice.theme === theme}
              onClick={() => onChange({ ...value, theme: choice.theme })}
            >
              {choice.label}
            </Button>
          ))}
        </div>
      </div>
      <ColourChoice
        heading="Akzentfarbe"
        swatches={ACCENT_SWATCHES}
        shown={colourOr(value.color, DEFAULT_ACCENT_COLOR)}
        onPick={(color) => onChange({ ...value, color })}
      />
      <ColourChoice
        heading="Hintergrundfarbe"
        swatches={BACKGROUND_SWATCHES}
        shown={colourOr(value.backgroundColor, DEFAULT_BACKGROUND_COLOR)}
        onPick={(backgroundColor) => onChange({ ...value, backgroundColor })}
      />
    </div>
  );
}

function ColourChoice({
  heading,
  swatches,
  shown,
  onPick,
}: {
  heading: string;
  swatches: readonly string[];
  shown: string;
  onPick: (colour: string) => void;
}) {
  return (
    <div role="group" aria-label={`${heading} wählen`}>
      <h4 className="mb-2 text-base font-bold text-slate-800">{heading}</h4>
      <div className="flex flex-wrap items-center gap-2">
        {swatches.map((swatch) => {
          const selected = swatch.toLowerCase() === shown.toLowerCase();
          return (
            <button
              key={swatch}
              type="button"
              aria-label={`${heading} ${swatch}`}
              aria-pressed={selected}
              onClick={() => onPick(swatch)}
              className={mergeClasses(
                "size-12 cursor-pointer rounded-full border border-slate-300 transition active:scale-95",
                selected && CURRENT_RING,
              )}
              style={{ backgroundColor: swatch }}
            />
          );
        })}
        <input
          type="color"
          aria-label={heading}
          value={shown.toLowerCase()}
          onChange={(event) => {
            // The browser's picker only gives "#rrggbb"; anything else is not a colour and is dropped.
            if (isColour(event.target.value)) onPick(event.target.value);
          }}
          className="h-12 w-16 cursor-pointer rounded-xl border border-slate-300 bg-white p-1"
        />
      </div>
    </div>
  );
}
