// Offers a CSV text as a file download.

const BOM = "\uFEFF";

/**
 * The file's text: UTF-8 with a leading byte-order mark, so that spreadsheet programs read
 * umlauts correctly. (Reading a response as text drops the mark the core may have sent.)
 */
export const csvFileText = (text: string): string => (text.startsWith(BOM) ? text : BOM + text);

/** Starts the download of `text` as `fileName` and releases the temporary address right after. */
export function downloadCsv(text: string, fileName: string): void {
  const blob = new Blob([csvFileText(text)], { type: "text/csv;charset=utf-8" });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.rel = "noopener";
  link.style.display = "none";
  document.body.append(link);
  try {
    link.click();
  } finally {
    link.remove();
    URL.revokeObjectURL(url);
  }
}
