// The on-screen PIN keypad: digits 0-9, "Löschen", the masked PIN and a spoken count.
import { Delete } from "lucide-react";
import { useEffect, useRef, useState } from "react";

export const MAX_PIN_DIGITS = 8;
const PRESS_MARK_MS = 140;

export interface PinKeypadProps {
  pin: string;
  onChange(pin: string): void;
  disabled?: boolean;
}

const KEYS = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "clear", "0", "spacer"] as const;

export function PinKeypad({ pin, onChange, disabled = false }: PinKeypadProps) {
  const [pressed, setPressed] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );

  const mark = (key: string) => {
    setPressed(key);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setPressed(null), PRESS_MARK_MS);
  };

  const keyClass = (key: string) =>
    "flex min-h-14 cursor-pointer items-center justify-center rounded-2xl text-2xl font-semibold transition " +
    "touch-manipulation select-none disabled:cursor-not-allowed disabled:opacity-40 " +
    (pressed === key ? "bg-slate-950 text-white" : "bg-slate-100 text-slate-950 hover:bg-slate-200");

  return (
    <div data-testid="parent-pin-keypad" className="flex flex-col gap-3">
      <div
        data-testid="parent-pin-mask"
        aria-hidden="true"
        className="flex min-h-14 items-center justify-center rounded-2xl border-2 border-slate-200 bg-white font-mono text-3xl tracking-[0.5em] text-slate-950"
      >
        {"*".repeat(pin.length)}
      </div>
      <p className="sr-only" aria-live="polite">
        {`PIN, ${pin.length} Ziffern eingegeben`}
      </p>
      <div className="grid grid-cols-3 gap-2">
        {KEYS.map((key) => {
          if (key === "spacer") return <div key={key} data-testid="parent-pin-keypad-spacer" />;
          if (key === "clear") {
            return (
              <button
                key={key}
                type="button"
                data-testid="parent-pin-clear"
                disabled={disabled || pin.length === 0}
                onClick={() => {
                  mark(key);
                  onChange("");
                }}
                className={`${keyClass(key)} gap-2 text-base`}
              >
                <Delete aria-hidden="true" className="size-5" />
                Löschen
              </button>
            );
          }
          return (
            <button
              key={key}
              type="button"
              data-testid={`parent-pin-key-${key}`}
              disabled={disabled || pin.length >= MAX_PIN_DIGITS}
              onClick={() => {
                mark(key);
                if (pin.length < MAX_PIN_DIGITS) onChange(pin + key);
              }}
              className={keyClass(key)}
            >
              {key}
            </button>
          );
        })}
      </div>
    </div>
  );
}
