// The question about unsaved changes when a person's page is about to return home.
import { useEffect, useRef, useState } from "react";

import { Button, Modal } from "../../ui";
import { UNSAVED_QUESTION_SECONDS } from "./profileRules";

/** Asked when the idle time ends with unsaved changes; without an answer the page still returns home. */
export function UnsavedQuestion({ onStay, onLeave }: { onStay: () => void; onLeave: () => void }) {
  const [left, setLeft] = useState(UNSAVED_QUESTION_SECONDS);
  const stay = useRef<HTMLButtonElement>(null);
  const latestLeave = useRef(onLeave);
  useEffect(() => {
    latestLeave.current = onLeave;
  });
  // Counted from the clock, not from the ticks: a screen that slept (and held its timers back)
  // still returns on time.
  useEffect(() => {
    const end = Date.now() + UNSAVED_QUESTION_SECONDS * 1000;
    const tick = setInterval(() => setLeft(Math.ceil((end - Date.now()) / 1000)), 1000);
    return () => clearInterval(tick);
  }, []);
  useEffect(() => {
    if (left <= 0) latestLeave.current();
  }, [left]);
  return (
    <Modal aria-labelledby="profile-unsaved-title" initialFocus={stay} onEscape={onStay} className="max-w-lg">
      <h2 id="profile-unsaved-title" className="m-0 text-2xl font-bold">
        Noch da?
      </h2>
      <p className="mt-2 text-lg text-slate-700">
        Deine Änderungen am Profil sind noch nicht gespeichert. Ohne Eingabe geht es in{" "}
        <span data-testid="profile-unsaved-countdown" className="font-bold tabular-nums">
          {Math.max(0, left)}
        </span>{" "}
        Sekunden zurück zur Familie, die Änderungen werden dann verworfen.
      </p>
      <div className="mt-6 flex flex-wrap justify-end gap-3">
        <Button type="button" variant="secondary" onClick={onLeave}>
          Verwerfen
        </Button>
        <Button ref={stay} type="button" onClick={onStay}>
          Weiter bearbeiten
        </Button>
      </div>
    </Modal>
  );
}
