export function buildPreview(name: string, outDir: string): Promise<string>;
export function serveFolder(dir: string): Promise<{ url: string; stop(): Promise<void> }>;
