// The core in a worker: the page stays responsive while it runs. A run
// goes pass by pass, handing control back now and then so that Abort and
// progress get through; the results are the passes' own.
importScripts("decode.js");
const { decodePng, decodeGif, decodeTiff, decodeByBrowser, Refusal } = self.RavixDecode;

let M = null;   // the emscripten module
let aborted = false;
const textOf = (ptr) => M.UTF8ToString(ptr);
const call = (name, ...args) => M["_" + name](...args);

function withString(s, f) {
  const n = M.lengthBytesUTF8(s) + 1, p = M._malloc(n);
  M.stringToUTF8(s, p, n);
  try { return f(p); } finally { M._free(p); }
}
function withBytes(bytes, f) {
  const p = M._malloc(Math.max(bytes.length, 1));
  M.HEAPU8.set(bytes, p);
  try { return f(p); } finally { M._free(p); }
}

// RGB555 frames as RGBA, each 5-bit channel spread over 8 bits as the
// desktop's PNG views are.
function rgba(ptr, w, h) {
  const words = new Uint16Array(M.HEAPU8.buffer, ptr, w * h);
  const out = new Uint8ClampedArray(w * h * 4);
  for (let i = 0; i < words.length; ++i) {
    const v = words[i], r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    out[4 * i] = (r << 3) | (r >> 2);
    out[4 * i + 1] = (g << 3) | (g >> 2);
    out[4 * i + 2] = (b << 3) | (b >> 2);
    out[4 * i + 3] = 255;
  }
  return out;
}

function views(withLevels = true) {
  const w = call("rv_width"), h = call("rv_height");
  // The frame's rows below the picture (the classic window's 40) are left out.
  const dw = call("rv_display_width"), dh = Math.min(call("rv_display_height"), h);
  const gw = call("rv_graph_width"), gh = call("rv_graph_height");
  const v = {
    width: w, height: h,
    display: { w: dw, h: dh, rgba: rgba(call("rv_display"), dw, dh) },
    graph: { w: gw, h: gh, rgba: rgba(call("rv_graph"), gw, gh) },
    counts: Array.from(new Int32Array(M.HEAPU8.buffer, call("rv_histogram"), 256)),
  };
  if (withLevels) v.levels = new Uint8Array(M.HEAPU8.buffer, call("rv_levels"), w * h).slice();
  return v;
}

const kindOf = (name) => (name.match(/\.([^./]+)$/) || ["", ""])[1].toLowerCase();
const CORE_KINDS = new Set(["pgm", "vga", "raw", "ppm", "log"]);

async function open(name, bytes) {
  const kind = kindOf(name);
  if (CORE_KINDS.has(kind)) {
    const path = "/in/" + name.replace(/[\/\\]/g, "_");
    M.FS.writeFile(path, bytes);
    const message = withString(path, (p) => textOf(call("rv_open", p)));
    M.FS.unlink(path);
    if (message) throw new Refusal(message);
  } else {
    let picture;
    if (kind === "png") picture = await decodePng(bytes);
    else if (kind === "gif") picture = decodeGif(bytes);
    else if (kind === "tif" || kind === "tiff") picture = await decodeTiff(bytes);
    else picture = await decodeByBrowser(bytes);
    const message = withBytes(picture.levels, (p) => textOf(call("rv_open_levels", picture.width, picture.height, p)));
    if (message) throw new Refusal(message);
  }
  return views();
}

// Each step is [filter, passes]; `label` names the run in progress reports.
async function run(steps, id) {
  aborted = false;
  const total = steps.reduce((n, s) => n + s[1], 0);
  let done = 0, lastYield = performance.now();
  for (const [filter, passes] of steps) {
    for (let p = 0; p < passes; ++p) {
      if (performance.now() - lastYield > 40) {
        postMessage({ id, progress: { done, total } });
        await new Promise((r) => setTimeout(r, 0));
        lastYield = performance.now();
      }
      if (aborted) {
        call("rv_render");
        return { ...views(), done, total, aborted: true };
      }
      const message = textOf(call("rv_run", filter, 1, 0));
      if (message) throw new Refusal(message);
      ++done;
    }
  }
  call("rv_render");
  return { ...views(), done, total, aborted: false };
}

function encode(name) {
  const n = withString(name, (p) => call("rv_encode", p));
  if (n < 0) throw new Refusal(textOf(call("rv_error_text")));
  return new Uint8Array(M.HEAPU8.buffer, call("rv_bytes"), n).slice();
}

async function init(wantThreads) {
  // build.json (tools/build_web.sh) says whether the threaded module was built.
  const built = await (await fetch("build.json")).json();
  const threads = wantThreads && built.threads && self.crossOriginIsolated;
  const name = threads ? "ravix-web-mt.js" : "ravix-web.js";
  importScripts(name);
  M = await self.RavixWeb({ locateFile: (f) => new URL(f, self.location.href).href, mainScriptUrlOrBlob: name });
  M.FS.mkdir("/in");
  const pal = new Uint8Array(await (await fetch("GRAY2.PAL")).arrayBuffer());
  M.FS.writeFile("/GRAY2.PAL", pal);
  const problem = withString("/GRAY2.PAL", (p) => textOf(call("rv_palette", p)));
  if (problem) throw new Error(problem);
  return { filters: JSON.parse(textOf(call("rv_filters"))), threads: call("rv_threads"), isolated: self.crossOriginIsolated };
}

const handlers = {
  init: (m) => init(m.threads),
  open: (m) => open(m.name, m.bytes),
  run: (m) => run(m.steps, m.id),
  line: (m) => { call("rv_line", m.x1, m.y1, m.x2, m.y2); return views(false); },
  restore: (m) => { withBytes(m.levels, (p) => call("rv_set_levels", m.width, m.height, p)); return views(false); },
  // PNG too has the desktop's bytes: the core's own encoder, pako's deflate.
  save: (m) => ({ bytes: encode(m.name) }),
  readScript: (m) => {
    M.FS.writeFile("/in/script.oms", m.bytes);
    const t = withString("/in/script.oms", (p) => textOf(call("rv_read_script", p)));
    M.FS.unlink("/in/script.oms");
    if (t.startsWith("!")) throw new Refusal(t.slice(1));
    return { steps: t ? t.split(",").map(Number) : [] };
  },
  writeScript: (m) => {
    const words = new Uint16Array(m.steps);
    const p = M._malloc(Math.max(words.byteLength, 2));
    M.HEAPU8.set(new Uint8Array(words.buffer), p);
    const problem = withString("/in/out.oms", (q) => textOf(call("rv_write_script", q, p, words.length)));
    M._free(p);
    if (problem) throw new Refusal(problem);
    const bytes = M.FS.readFile("/in/out.oms");
    M.FS.unlink("/in/out.oms");
    return { bytes };
  },
};

onmessage = async (e) => {
  const m = e.data;
  if (m.type === "abort") { aborted = true; return; }
  try {
    const result = await handlers[m.type](m);
    postMessage({ id: m.id, result });
  } catch (err) {
    postMessage({ id: m.id, error: err instanceof Refusal ? err.message : String(err && err.stack || err), refusal: err instanceof Refusal });
  }
};
