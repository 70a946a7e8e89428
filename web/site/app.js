// The page: the workbench's views and controls; the core runs in worker.js.
const $ = (id) => document.getElementById(id);
const worker = new Worker("worker.js");
let nextId = 1;
const pending = new Map();
const progressOf = new Map();

function ask(type, fields = {}, onProgress = null, transfer = []) {
  const id = nextId++;
  if (onProgress) progressOf.set(id, onProgress);
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    worker.postMessage({ type, id, ...fields }, transfer);
  });
}
worker.onmessage = (e) => {
  const m = e.data;
  if (m.progress) { progressOf.get(m.id)?.(m.progress); return; }
  const p = pending.get(m.id);
  pending.delete(m.id);
  progressOf.delete(m.id);
  if (m.error !== undefined) p.reject(Object.assign(new Error(m.error), { refusal: m.refusal }));
  else p.resolve(m.result);
};

const state = {
  filters: [], selected: 0, script: [], history: [], name: "", busy: false, loaded: false,
};

function say(text, error = false) {
  $("status").textContent = text;
  $("status").className = error ? "error" : "";
}

function paint(canvas, frame) {
  canvas.width = frame.w;
  canvas.height = frame.h;
  canvas.getContext("2d").putImageData(new ImageData(frame.rgba, frame.w, frame.h), 0, 0);
}

function showViews(v) {
  paint($("picture"), v.display);
  paint($("graph"), v.graph);
  // Small pictures at twice their size, large ones fitted to the column.
  const css = v.display.w <= 320 ? 2 * v.display.w : Math.min(640, v.display.w);
  $("picture").style.width = css + "px";
  $("pictureCaption").textContent = `${state.name}: ${v.width} x ${v.height} pixels. Drag across the picture for the brightness run.`;
  if (v.counts) {
    const used = v.counts.filter((c) => c > 0).length;
    $("graphCaption").textContent = `Histogram: ${used} of 256 levels used`;
  }
}

function refreshButtons() {
  const idle = !state.busy;
  $("run").disabled = !(idle && state.loaded);
  $("runScript").disabled = !(idle && state.loaded && state.script.length > 0);
  $("addStep").disabled = !idle;
  $("savePng").disabled = $("savePgm").disabled = !(idle && state.loaded);
  $("undo").disabled = !(idle && canUndo());
  $("abort").disabled = idle;
}

function renderHistory() {
  $("history").replaceChildren(...state.history.map((h) => Object.assign(document.createElement("li"), { textContent: h.label })));
}
function renderScript() {
  $("script").replaceChildren(...state.script.map((s) => Object.assign(document.createElement("li"), {
    textContent: `${state.filters[s]?.name ?? "filter " + s} (${s})`,
  })));
  refreshButtons();
}

function renderFilters() {
  const query = $("filterSearch").value.trim().toLowerCase();
  const items = [];
  let category = null;
  // The tree's categories in the order they first come, the rows without one last.
  const order = [...new Set(state.filters.map((f) => f.category).filter(Boolean))];
  const rank = (f) => (f.category ? order.indexOf(f.category) : order.length);
  const rows = [...state.filters].sort((a, b) => rank(a) - rank(b) || a.index - b.index);
  for (const f of rows) {
    if (query && !(f.name + " " + f.summary).toLowerCase().includes(query)) continue;
    const cat = f.category || "More filters";
    if (cat !== category) {
      category = cat;
      items.push(Object.assign(document.createElement("li"), { className: "category", textContent: cat }));
    }
    const li = document.createElement("li");
    li.dataset.index = f.index;
    li.className = f.index === state.selected ? "selected" : "";
    li.append(`${f.index}  ${f.name}`, Object.assign(document.createElement("span"), { className: "sum", textContent: f.summary }));
    li.onclick = () => { state.selected = f.index; renderFilters(); describe(); };
    items.push(li);
  }
  $("filters").replaceChildren(...items);
}

function describe() {
  const f = state.filters[state.selected];
  if (!f) return;
  $("describeName").textContent = `${f.name} (filter ${f.index}${f.tree ? "; " + (f.category || "") + " > " + f.tree : ""})`;
  $("describeSummary").textContent = f.summary;
  $("describeReads").textContent = f.reads ? "Reads " + f.reads : "";
  $("describeText").textContent = f.description;
}

// Undo keeps each step's picture in the page's memory, at most this much in
// all (1 GiB, or ?undo-bytes=N): beyond it the oldest steps are still listed
// but no longer kept.
const UNDO_BYTES = Number(new URLSearchParams(location.search).get("undo-bytes")) || 1 << 30;

function pushHistory(label, v) {
  state.history.push({ label, levels: v.levels, width: v.width, height: v.height });
  let kept = state.history.reduce((n, h) => n + (h.levels ? h.levels.length : 0), 0);
  for (const h of state.history.slice(0, -1)) {
    if (kept <= UNDO_BYTES) break;
    if (!h.levels) continue;
    kept -= h.levels.length;
    h.levels = null;
    h.label += " (not kept for undo)";
  }
  renderHistory();
}

const canUndo = () => state.history.slice(0, -1).some((h) => h.levels);

async function openBytes(name, bytes) {
  if (state.busy) return;
  state.busy = true;
  refreshButtons();
  try {
    const v = await ask("open", { name, bytes }, null, [bytes.buffer]);
    state.name = name;
    state.loaded = true;
    state.history = [];
    pushHistory(`Opened ${name}`, v);
    showViews(v);
    say(`Opened ${name} (${v.width} x ${v.height})`);
  } catch (e) {
    say(`${name}: ${e.message}`, true);
  } finally {
    state.busy = false;
    refreshButtons();
  }
}

async function openFile(file) {
  await openBytes(file.name, new Uint8Array(await file.arrayBuffer()));
}

async function runSteps(steps, label) {
  state.busy = true;
  refreshButtons();
  const started = performance.now();
  $("progress").value = 0;
  $("progressText").textContent = "";
  try {
    const v = await ask("run", { steps }, ({ done, total }) => {
      $("progress").value = done / total;
      $("progressText").textContent = `pass ${done} of ${total}`;
    });
    $("progress").value = v.done / v.total;
    const seconds = ((performance.now() - started) / 1000).toFixed(2);
    $("progressText").textContent = `${v.done} of ${v.total} passes, ${seconds} s`;
    if (v.done > 0) pushHistory(v.aborted ? `${label} (aborted after ${v.done})` : label, v);
    showViews(v);
    say(v.aborted ? `Aborted after ${v.done} of ${v.total} passes` : `Done: ${label}`);
  } catch (e) {
    say(e.message, true);
  } finally {
    state.busy = false;
    refreshButtons();
  }
}

function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = Object.assign(document.createElement("a"), { href: url, download: name });
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

const baseName = () => (state.name.replace(/\.[^.]*$/, "") || "picture");

async function save(ext, type) {
  try {
    const { bytes } = await ask("save", { name: "out." + ext });
    download(bytes, `${baseName()}.${ext}`, type);
    say(`Saved ${baseName()}.${ext} (${bytes.length} bytes)`);
  } catch (e) {
    say(e.message, true);
  }
}

// The brightness run: press, drag and release over the picture view.
let drag = null;
function picturePoint(e) {
  const c = $("picture"), r = c.getBoundingClientRect();
  return [Math.floor((e.clientX - r.left) * c.width / r.width), Math.floor((e.clientY - r.top) * c.height / r.height)];
}
$("picture").addEventListener("pointerdown", (e) => {
  if (!state.loaded || state.busy) return;
  drag = { from: picturePoint(e), image: $("picture").getContext("2d").getImageData(0, 0, $("picture").width, $("picture").height) };
  $("picture").setPointerCapture(e.pointerId);
});
$("picture").addEventListener("pointermove", (e) => {
  if (!drag) return;
  const ctx = $("picture").getContext("2d"), [x, y] = picturePoint(e);
  ctx.putImageData(drag.image, 0, 0);
  ctx.strokeStyle = "#f00";
  ctx.beginPath();
  ctx.moveTo(drag.from[0] + 0.5, drag.from[1] + 0.5);
  ctx.lineTo(x + 0.5, y + 0.5);
  ctx.stroke();
});
$("picture").addEventListener("pointerup", async (e) => {
  if (!drag) return;
  const [x1, y1] = drag.from, [x2, y2] = picturePoint(e);
  drag = null;
  const v = await ask("line", { x1, y1, x2, y2 });
  showViews(v);
  // The core draws the line into the classic 320 x 200 view only; over other
  // pictures the page marks it.
  if (v.width !== 320 || v.height !== 200) {
    const ctx = $("picture").getContext("2d");
    ctx.strokeStyle = "#f00";
    ctx.lineWidth = Math.max(1, v.display.w / 640);
    ctx.beginPath();
    ctx.moveTo(x1 + 0.5, y1 + 0.5);
    ctx.lineTo(x2 + 0.5, y2 + 0.5);
    ctx.stroke();
  }
  $("graphCaption").textContent = `Brightness run from (${x1}, ${y1}) to (${x2}, ${y2})`;
});

$("file").onchange = (e) => e.target.files[0] && openFile(e.target.files[0]);
$("sample").onchange = async (e) => {
  const name = e.target.value;
  if (!name) return;
  const bytes = new Uint8Array(await (await fetch("samples/" + name)).arrayBuffer());
  await openBytes(name, bytes);
};
const drop = document.body;
drop.addEventListener("dragover", (e) => { e.preventDefault(); $("drop").classList.add("over"); });
drop.addEventListener("dragleave", () => $("drop").classList.remove("over"));
drop.addEventListener("drop", (e) => {
  e.preventDefault();
  $("drop").classList.remove("over");
  const file = e.dataTransfer.files[0];
  if (file) openFile(file);
});
document.addEventListener("paste", (e) => {
  const item = [...e.clipboardData.items].find((i) => i.kind === "file");
  const file = item?.getAsFile();
  if (file) openFile(new File([file], file.name && file.name !== "image.png" ? file.name : "pasted.png", { type: file.type }));
});

$("filterSearch").oninput = renderFilters;
$("run").onclick = () => {
  const times = Number($("times").value);
  if (!Number.isInteger(times) || times < 1 || times > 1000) { say("Times is a whole number from 1 to 1000", true); return; }
  const f = state.filters[state.selected];
  runSteps([[f.index, times]], times === 1 ? f.name : `${f.name} x ${times}`);
};
$("abort").onclick = () => worker.postMessage({ type: "abort" });
$("addStep").onclick = () => {
  const times = Math.max(1, Math.min(1000, Number($("times").value) || 1));
  if (state.script.length + times > 1000) { say("The script is full: it holds at most 1000 steps.", true); return; }
  for (let i = 0; i < times; ++i) state.script.push(state.selected);
  renderScript();
};
$("removeStep").onclick = () => { state.script.pop(); renderScript(); };
$("clearScript").onclick = () => { state.script = []; renderScript(); };
$("runScript").onclick = () => runSteps(state.script.map((s) => [s, 1]), `Script of ${state.script.length} steps`);
$("saveScript").onclick = async () => {
  try {
    const { bytes } = await ask("writeScript", { steps: state.script });
    download(bytes, "script.OMS", "application/octet-stream");
    say(`Saved script.OMS (${state.script.length} steps)`);
  } catch (e) { say(e.message, true); }
};
$("loadScript").onchange = async (e) => {
  const file = e.target.files[0];
  if (!file) return;
  try {
    const { steps } = await ask("readScript", { bytes: new Uint8Array(await file.arrayBuffer()) });
    state.script = steps;
    renderScript();
    say(`Loaded ${file.name} (${steps.length} steps)`);
  } catch (err) { say(`${file.name}: ${err.message}`, true); }
  e.target.value = "";
};
$("undo").onclick = async () => {
  if (!canUndo()) return;
  state.history.pop();
  while (!state.history[state.history.length - 1].levels) state.history.pop();
  const h = state.history[state.history.length - 1];
  renderHistory();
  showViews(await ask("restore", { levels: h.levels, width: h.width, height: h.height }));
  refreshButtons();
  say(`Back to: ${h.label}`);
};
$("savePng").onclick = () => save("png", "image/png");
$("savePgm").onclick = () => save("pgm", "image/x-portable-graymap");

const ready = (async () => {
  const params = new URLSearchParams(location.search);
  const info = await ask("init", { threads: params.get("threads") !== "0" });
  state.filters = info.filters;
  $("engine").textContent = `WebAssembly core, ${info.threads} thread${info.threads === 1 ? "" : "s"}` +
    (info.isolated ? "" : " (the page is not cross-origin isolated)");
  for (const name of ["PORTRAIT.VGA", "SHAPES.VGA", "GRADIENT.VGA", "LINES.VGA", "TEXTURE.VGA"])
    $("sample").append(new Option(name, name));
  renderFilters();
  describe();
  renderScript();
  refreshButtons();
  say("Ready: open a picture or choose a sample");
  return info;
})();
ready.catch((e) => say(`The core could not start: ${e.message}`, true));
// For tests and the console: the state, and the current picture encoded as
// a save would write it (bytes, no download).
window.ravixPage = { ready, state, encode: async (ext) => (await ask("save", { name: "out." + ext })).bytes };
