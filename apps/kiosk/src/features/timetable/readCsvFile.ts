// Reads a chosen CSV file as text.

function bytesOf(file: Blob): Promise<ArrayBuffer> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as ArrayBuffer);
    reader.onerror = () => reject(reader.error ?? new Error("Datei nicht lesbar"));
    reader.readAsArrayBuffer(file);
  });
}

/**
 * The file's text: UTF-8 (a leading byte-order mark dropped), or, when the bytes are no valid
 * UTF-8, Windows-1252, the encoding spreadsheet programs on German Windows save CSV in.
 */
export async function readCsvFile(file: Blob): Promise<string> {
  const bytes = new Uint8Array(await bytesOf(file));
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder("windows-1252").decode(bytes);
  }
}
