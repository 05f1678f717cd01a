// Reads a chosen CSV file as text.

/**
 * The file's text: UTF-8 (a leading byte-order mark dropped), or, when the bytes are no valid
 * UTF-8, Windows-1252, the encoding spreadsheet programs on German Windows save CSV in.
 */
export async function readCsvFile(file: Blob): Promise<string> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder("windows-1252").decode(bytes);
  }
}
