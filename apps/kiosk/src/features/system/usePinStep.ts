// A grave step that asks for the parent's PIN first (ending the application): what the question
// is about, the typed PIN, and the call. The PIN goes to the call
// straight from here, never as a mutation variable that the query cache keeps.
import { useMutation } from "@tanstack/react-query";
import { useRef, useState } from "react";

export function usePinStep<Subject, Result>({
  call,
  onDone,
}: {
  call: (subject: Subject, pin: string) => Promise<Result>;
  /** After a successful call, once the question is closed. */
  onDone?: () => Promise<unknown>;
}) {
  /** What the PIN question is open for; null while it is closed. */
  const [subject, setSubject] = useState<Subject | null>(null);
  const [pin, setPin] = useState("");
  const pinForCall = useRef("");
  const mutation = useMutation({
    mutationFn: (chosen: Subject) => {
      const typed = pinForCall.current;
      pinForCall.current = "";
      return call(chosen, typed);
    },
    onSuccess: async () => {
      setSubject(null);
      setPin("");
      await onDone?.();
    },
  });
  return {
    subject,
    pin,
    setPin,
    mutation,
    open: (chosen: Subject) => {
      setPin("");
      setSubject(chosen);
    },
    close: () => {
      setSubject(null);
      setPin("");
    },
    confirm: () => {
      if (subject === null) return;
      pinForCall.current = pin;
      mutation.mutate(subject);
    },
  };
}
