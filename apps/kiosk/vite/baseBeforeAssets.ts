// Build step for index.html: the app's files are addressed relative to its root ("./assets/..."),
// and that root is only known in the page ("/f/<id>/" in a browser, "/" in the kiosk shell), so
// the page sets its <base> first and only then adds the stylesheets and scripts. Tags left in the
// HTML would be fetched by the browser's look-ahead against the deep path before the base is set.
import type { Plugin } from "vite";

/** Attributes of one asset tag, in document order. */
type AssetTag = { tag: "link" | "script"; attrs: Record<string, string> };

const ASSET_TAG = /<(script|link)\b([^>]*?)\s*\/?>(?:\s*<\/script>)?\s*/g;
const ATTRIBUTE = /([a-zA-Z-]+)(?:="([^"]*)")?/g;

function attributesOf(text: string): Record<string, string> {
  const attrs: Record<string, string> = {};
  for (const [, name, value] of text.matchAll(ATTRIBUTE)) attrs[name!.toLowerCase()] = value ?? "";
  return attrs;
}

/** The page's own root: "/f/<id>/" for a browser page path, else "/". Runs in the page. */
export const BASE_SCRIPT = `var m = /^\\/f\\/[^/]+\\//.exec(location.pathname);
var base = document.createElement("base");
base.href = m ? m[0] : "/";
document.head.appendChild(base);`;

/**
 * Adds the asset tags after the base: stylesheets first, then (once they have loaded or failed)
 * the scripts, so that the first render finds its styles.
 */
function loaderScript(tags: AssetTag[]): string {
  const sheets = tags.filter((t) => t.tag === "link" && t.attrs.rel === "stylesheet");
  const rest = tags.filter((t) => !sheets.includes(t));
  return `(function () {
${BASE_SCRIPT}
var sheets = ${JSON.stringify(sheets)};
var rest = ${JSON.stringify(rest)};
function add(t, done) {
  var e = document.createElement(t.tag);
  for (var k in t.attrs) e.setAttribute(k, t.attrs[k]);
  if (done) e.onload = e.onerror = done;
  document.head.appendChild(e);
}
var waiting = sheets.length;
function next() {
  if (--waiting > 0) return;
  rest.forEach(function (t) { add(t); });
}
if (waiting === 0) { waiting = 1; next(); }
sheets.forEach(function (t) { add(t, next); });
})();`;
}

/** Moves every relative asset tag of the built index.html behind the base script. */
export function rewriteIndexHtml(html: string): string {
  const tags: AssetTag[] = [];
  const stripped = html.replace(ASSET_TAG, (whole, tag: string, rawAttrs: string) => {
    const attrs = attributesOf(rawAttrs);
    const ref = tag === "script" ? attrs.src : attrs.href;
    if (ref === undefined || !ref.startsWith("./")) return whole;
    tags.push({ tag: tag as AssetTag["tag"], attrs });
    return "";
  });
  const marker = "<!-- base and assets -->";
  if (!stripped.includes(marker)) throw new Error(`index.html lacks the marker ${marker}`);
  return stripped.replace(marker, `<script>\n${loaderScript(tags)}\n</script>`);
}

export function baseBeforeAssets(): Plugin {
  return {
    name: "pellora-base-before-assets",
    apply: "build",
    transformIndexHtml: { order: "post", handler: rewriteIndexHtml },
  };
}
