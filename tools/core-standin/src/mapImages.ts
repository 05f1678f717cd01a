// The pictures the stand-in draws itself instead of fetching them: base map tiles (z/x/y), the
// rain radar's WMS images for a time frame, and club logos. All are small PNGs made on request
// from a fixed pattern, so the demo and the tests never leave loopback.
import { PNG } from "pngjs";

import { hasTeamLogo } from "./seed/football";

export const TILE_PATH = "/maps/tiles";
export const WMS_PATH = "/maps/radar/wms";
export const RADAR_LAYER = "Niederschlagsradar";
const LOGO_PATTERN = /^\/api\/v1\/football\/logos\/team\/([0-9]{1,9})$/;

export interface ImageAnswer {
  status: number;
  contentType: string;
  body: Buffer | string;
}

type Rgba = [number, number, number, number];

function encode(width: number, height: number, pixel: (x: number, y: number) => Rgba): Buffer {
  const png = new PNG({ width, height });
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const [r, g, b, a] = pixel(x, y);
      const i = (y * width + x) * 4;
      png.data[i] = r;
      png.data[i + 1] = g;
      png.data[i + 2] = b;
      png.data[i + 3] = a;
    }
  }
  return PNG.sync.write(png);
}

// Smooth value noise on a lattice, the same for every tile so that neighbours join up.
function lattice(ix: number, iy: number): number {
  let h = Math.imul(ix, 374761393) ^ Math.imul(iy, 668265263);
  h = Math.imul(h ^ (h >>> 13), 1274126177);
  return ((h ^ (h >>> 16)) >>> 0) / 4294967295;
}
function noise(x: number, y: number): number {
  const ix = Math.floor(x);
  const iy = Math.floor(y);
  const fx = x - ix;
  const fy = y - iy;
  const sx = fx * fx * (3 - 2 * fx);
  const sy = fy * fy * (3 - 2 * fy);
  const top = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * sx;
  const bottom = lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * sx;
  return top + (bottom - top) * sy;
}
const field = (u: number, v: number, scale: number) =>
  0.65 * noise(u * scale, v * scale) + 0.35 * noise(u * scale * 2.7 + 17, v * scale * 2.7 + 5);

/** The land colour at world position (u, v), both 0..1 in Web Mercator. */
function landAt(u: number, v: number): Rgba {
  const h = field(u, v, 300);
  if (h < 0.2) return [170, 211, 223, 255];
  if (h > 0.72) return [214, 230, 200, 255];
  const town = field(u + 0.31, v + 0.17, 1800);
  if (town > 0.84) return [222, 216, 210, 255];
  return [242, 239, 233, 255];
}

const cache = new Map<string, Buffer>();
function cached(key: string, make: () => Buffer): Buffer {
  const hit = cache.get(key);
  if (hit) return hit;
  const made = make();
  if (cache.size >= 400) cache.delete(cache.keys().next().value!);
  cache.set(key, made);
  return made;
}

function tile(z: number, x: number, y: number): Buffer {
  return cached(`tile/${z}/${x}/${y}`, () => {
    const world = 256 * 2 ** z;
    return encode(256, 256, (px, py) => landAt((x * 256 + px + 0.5) / world, (y * 256 + py + 0.5) / world));
  });
}

const MERCATOR_HALF = 20037508.342789244;
const RAIN_COLOURS: readonly [number, Rgba][] = [
  [0.84, [220, 38, 38, 230]],
  [0.77, [250, 204, 21, 220]],
  [0.7, [37, 99, 235, 210]],
  [0.62, [96, 165, 250, 180]],
];

/** The radar picture of `bbox` (Web Mercator metres) at the frame `time`. */
function radar(bbox: [number, number, number, number], width: number, height: number, time: string): Buffer {
  const at = Date.parse(time);
  // The rain moves east by a little each five minutes.
  const drift = Number.isFinite(at) ? ((at / 300_000) % 10_000) * 0.00012 : 0;
  const [minX, minY, maxX, maxY] = bbox;
  return cached(`wms/${bbox.join(",")}/${width}x${height}/${time}`, () =>
    encode(width, height, (px, py) => {
      const mx = minX + ((px + 0.5) / width) * (maxX - minX);
      const my = maxY - ((py + 0.5) / height) * (maxY - minY);
      const u = (mx + MERCATOR_HALF) / (2 * MERCATOR_HALF) - drift;
      const v = (MERCATOR_HALF - my) / (2 * MERCATOR_HALF);
      const rain = field(u + 3.1, v + 1.7, 900);
      for (const [limit, colour] of RAIN_COLOURS) if (rain > limit) return colour;
      return [0, 0, 0, 0];
    }),
  );
}

function logo(teamId: number): Buffer {
  return cached(`logo/${teamId}`, () => {
    const hue = (teamId * 67) % 360;
    const [r, g, b] = hsl(hue, 0.65, 0.45);
    return encode(64, 64, (x, y) => {
      const d = Math.hypot(x - 31.5, y - 31.5);
      if (d > 30) return [0, 0, 0, 0];
      if (d > 26) return [255, 255, 255, 255];
      return Math.abs(x - y) < 6 ? [255, 255, 255, 255] : [r, g, b, 255];
    });
  });
}

function hsl(h: number, s: number, l: number): [number, number, number] {
  const f = (n: number) => {
    const k = (n + h / 30) % 12;
    return Math.round(255 * (l - s * Math.min(l, 1 - l) * Math.max(-1, Math.min(k - 3, 9 - k, 1))));
  };
  return [f(0), f(8), f(4)];
}

const png = (body: Buffer): ImageAnswer => ({ status: 200, contentType: "image/png", body });
const refuse = (status: number, message: string): ImageAnswer => ({
  status,
  contentType: "text/plain; charset=utf-8",
  body: message,
});

/** The WMS parameters by upper-case name (WMS names are not case-sensitive). */
function wmsParams(query: URLSearchParams): Map<string, string> {
  const params = new Map<string, string>();
  for (const [name, value] of query) params.set(name.toUpperCase(), value);
  return params;
}

function answerWms(query: URLSearchParams): ImageAnswer {
  const p = wmsParams(query);
  if (p.get("SERVICE") !== "WMS" || p.get("REQUEST") !== "GetMap")
    return refuse(400, "Nur WMS GetMap wird unterstützt.");
  if (p.get("LAYERS") !== RADAR_LAYER) return refuse(400, "Diese Ebene gibt es nicht.");
  const crs = p.get("CRS") ?? p.get("SRS");
  if (crs !== "EPSG:3857") return refuse(400, "Nur EPSG:3857 wird unterstützt.");
  const width = Number(p.get("WIDTH"));
  const height = Number(p.get("HEIGHT"));
  const box = (p.get("BBOX") ?? "").split(",").map(Number);
  const sizeOk = (n: number) => Number.isInteger(n) && n >= 1 && n <= 1024;
  if (!sizeOk(width) || !sizeOk(height)) return refuse(400, "Die Bildgröße ist ungültig.");
  if (box.length !== 4 || !box.every(Number.isFinite) || box[0]! >= box[2]! || box[1]! >= box[3]!)
    return refuse(400, "Der Ausschnitt (BBOX) ist ungültig.");
  return png(radar(box as [number, number, number, number], width, height, p.get("TIME") ?? ""));
}

function answerTile(rest: string): ImageAnswer {
  const m = /^\/([0-9]{1,2})\/([0-9]{1,7})\/([0-9]{1,7})\.png$/.exec(rest);
  if (!m) return refuse(404, "Diese Kachel gibt es nicht.");
  const [z, x, y] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (z > 18 || x >= 2 ** z || y >= 2 ** z) return refuse(404, "Diese Kachel gibt es nicht.");
  return png(tile(z, x, y));
}

/** The picture for a GET of `path`, or null when the path is not one of the pictures. */
export function imageFor(method: string, path: string, query: URLSearchParams): ImageAnswer | null {
  const logoMatch = LOGO_PATTERN.exec(path);
  if (!logoMatch && !path.startsWith(`${TILE_PATH}/`) && path !== WMS_PATH) return null;
  if (method !== "GET" && method !== "HEAD") return refuse(405, "Nur GET ist erlaubt.");
  if (logoMatch) {
    const id = Number(logoMatch[1]);
    return hasTeamLogo(id) ? png(logo(id)) : refuse(404, "Für diesen Verein gibt es kein Logo.");
  }
  if (path === WMS_PATH) return answerWms(query);
  return answerTile(path.slice(TILE_PATH.length));
}
