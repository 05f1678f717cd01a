// The CSV of an import and the core's check of it: the text (typed or read from a file), the
// latest check result, and the last result without a failed call, which the editor continues with.
import type { TimetableCsvPreview } from "@pellora/contracts";
import { useMutation } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";

import { coreApi } from "../../api/core";
import { readCsvFile } from "./readCsvFile";

export function useCsvPreview(token: string) {
  const [csv, setCsv] = useState("");
  const [fileError, setFileError] = useState<string | null>(null);
  const [lastGood, setLastGood] = useState<TimetableCsvPreview | null>(null);

  const preview = useMutation({
    mutationFn: (text: string) => coreApi.previewTimetableCsv(text, token),
    onSuccess: (result) => setLastGood(result),
    onError: () => setLastGood(null),
  });
  // Each new check result comes into view, so its line numbers are seen without scrolling.
  const resultsRef = useRef<HTMLDivElement>(null);
  const outcome = preview.data ?? preview.error;
  useEffect(() => {
    if (outcome) resultsRef.current?.scrollIntoView?.({ block: "start", behavior: "smooth" });
  }, [outcome]);

  const readFile = async (file: File) => {
    try {
      setCsv(await readCsvFile(file));
      setFileError(null);
    } catch {
      setFileError("Die Datei konnte nicht gelesen werden.");
    }
  };

  return {
    csv,
    setCsv,
    readFile,
    fileError,
    preview,
    resultsRef,
    lastGood,
    /** The last check passed without errors and no later call failed. */
    clean: lastGood !== null && lastGood.summary.errors.length === 0 && !preview.isError,
    shown: preview.isSuccess ? preview.data : null,
  };
}

export type CsvPreviewState = ReturnType<typeof useCsvPreview>;
