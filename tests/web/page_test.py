"""The page in a real, headless Chromium, driven through its DevTools protocol:
open a sample and a generated picture, run a filter, draw a brightness run,
load and run a script, save PNG and PGM, open PNG, GIF and TIFF pictures; the
saved bytes, the levels read and the views equal ravix-cli's. Any console error or uncaught exception fails.

    page_test.py RAVIX_CLI SITE_DIR SAMPLES_DIR CHROMIUM [--single-thread]

--single-thread serves the page without the cross-origin isolation headers,
as a plain static host would, so it runs on one thread."""
import base64
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import websocket

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixels import png_pixels  # noqa: E402

cli, site, samples, chromium = sys.argv[1:5]
single = "--single-thread" in sys.argv[5:]
if not os.path.exists(os.path.join(site, "index.html")):
    print("SKIP: the WebAssembly build was left out (see the test web_build)")
    sys.exit(77)
# --screenshot PATH: the page as it stands after the brightness run, for a look.
shot = sys.argv[sys.argv.index("--screenshot") + 1] if "--screenshot" in sys.argv else None
here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))
LIMIT = 120  # seconds any one wait may take before the test gives up


class Cdp:
    def __init__(self, url):
        self.ws = websocket.create_connection(url, timeout=LIMIT)
        self.next = 1
        self.events = []
        self.errors = []

    def call(self, method, session=None, **params):
        mid = self.next
        self.next += 1
        msg = {"id": mid, "method": method, "params": params}
        if session:
            msg["sessionId"] = session
        self.ws.send(json.dumps(msg))
        while True:
            m = self.receive()
            if m.get("id") == mid:
                if "error" in m:
                    raise RuntimeError("%s: %s" % (method, m["error"]))
                return m["result"]

    def receive(self):
        m = json.loads(self.ws.recv())
        if "method" in m:
            self.events.append(m)
            self.note(m)
        return m

    def note(self, m):
        p = m["params"]
        if m["method"] == "Runtime.consoleAPICalled" and p["type"] in ("error", "assert"):
            self.errors.append("console: " + " ".join(str(a.get("value", a.get("description"))) for a in p["args"]))
        elif m["method"] == "Runtime.exceptionThrown":
            d = p["exceptionDetails"]
            self.errors.append("exception: " + d.get("exception", {}).get("description", d.get("text", "")))
        elif m["method"] == "Log.entryAdded" and p["entry"]["level"] == "error":
            self.errors.append("log: " + p["entry"]["text"])
        elif m["method"] == "Target.attachedToTarget":
            # Workers: their console too.
            s = p["sessionId"]
            for method in ("Runtime.enable", "Log.enable"):
                self.ws.send(json.dumps({"id": self.next, "method": method, "params": {}, "sessionId": s}))
                self.next += 1
            self.ws.send(json.dumps({"id": self.next, "method": "Runtime.runIfWaitingForDebugger", "params": {}, "sessionId": s}))
            self.next += 1

    def wait_event(self, method, test=lambda p: True):
        for m in self.events:
            if m["method"] == method and test(m["params"]):
                self.events.remove(m)
                return m["params"]
        while True:
            m = self.receive()
            if m.get("method") == method and test(m["params"]):
                self.events.remove(m)
                return m["params"]


def png_file(path, w, h, colour, depth, rows, palette=None, interlace=0):
    """A PNG of the rows' bytes (already packed), each row with filter (y % 5)."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    bpp = max(1, {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour] * depth // 8)
    raw, prev = b"", bytes(len(rows[0]))
    for y, row in enumerate(rows):
        f = y % 5
        out = bytearray()
        for i, v in enumerate(row):
            a = row[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            pred = [0, a, b, (a + b) // 2, None][f]
            if f == 4:
                p_ = a + b - c
                pa, pb, pc = abs(p_ - a), abs(p_ - b), abs(p_ - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
            out.append((v - pred) & 255)
        raw += bytes([f]) + bytes(out)
        prev = row
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, interlace))
    if palette:
        data += chunk(b"PLTE", palette)
    data += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    open(path, "wb").write(data)


def gif_file(path, w, h, levels, palette, interlace=False):
    """A GIF of 8-bit indices, its LZW codes all 9 bits wide: a clear code
    every 254 pixels keeps the table from growing."""
    codes, bits, n = [], 0, 0
    order = list(range(h))
    if interlace:
        order = [y for s, d in ((0, 8), (4, 8), (2, 4), (1, 2)) for y in range(s, h, d)]
    pixels = [levels[y * w + x] for y in order for x in range(w)]
    for i, v in enumerate(pixels):
        if i % 254 == 0:
            codes.append(256)
        codes.append(v)
    codes.append(257)
    stream = bytearray()
    for c in codes:
        bits |= c << n
        n += 9
        while n >= 8:
            stream.append(bits & 255)
            bits >>= 8
            n -= 8
    if n:
        stream.append(bits)
    blocks = b"".join(bytes([len(stream[i:i + 255])]) + bytes(stream[i:i + 255]) for i in range(0, len(stream), 255))
    data = b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF7, 0, 0) + palette
    data += b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, 0x40 if interlace else 0) + b"\x08" + blocks + b"\x00\x3b"
    open(path, "wb").write(data)


def main():
    tmp = tempfile.mkdtemp(prefix="ravix-page-")
    downloads = os.path.join(tmp, "downloads")
    os.makedirs(downloads)
    server = subprocess.Popen([sys.executable, os.path.join(root, "tools", "serve_web.py"), site, "0"] + (["--plain"] if single else []),
                              stdout=subprocess.PIPE, text=True)
    url = server.stdout.readline().split()[-1]
    profile = os.path.join(tmp, "profile")
    browser = subprocess.Popen([chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                "--remote-debugging-port=0", "--user-data-dir=" + profile, "about:blank"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        return drive(url, profile, downloads, tmp)
    finally:
        browser.kill()
        server.kill()
        browser.wait()
        server.wait()
        shutil.rmtree(tmp, ignore_errors=True)


def drive(url, profile, downloads, tmp):
    port_file = os.path.join(profile, "DevToolsActivePort")
    for _ in range(LIMIT * 10):
        if os.path.exists(port_file) and len(open(port_file).read().split()) >= 2:
            break
        time.sleep(0.1)  # waiting for the browser to start; no result depends on it
    port, path = open(port_file).read().split()[:2]
    cdp = Cdp("ws://127.0.0.1:%s%s" % (port, path))
    target = cdp.call("Target.createTarget", url="about:blank")["targetId"]
    session = cdp.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
    cdp.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=downloads, eventsEnabled=True)
    for method in ("Runtime.enable", "Log.enable", "Page.enable", "DOM.enable"):
        cdp.call(method, session)
    cdp.call("Target.setAutoAttach", session, autoAttach=True, waitForDebuggerOnStart=True, flatten=True)

    def js(expr):
        r = cdp.call("Runtime.evaluate", session, expression=expr, awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in r:
            raise RuntimeError("page: %s" % r["exceptionDetails"])
        return r["result"].get("value")

    def status_after(action, done=lambda s: not s.startswith("Ready")):
        # The page reports each finished action in #status; wait for a new text.
        js("document.getElementById('status').textContent = ''")
        js(action)
        return js("""new Promise((ok, fail) => {
            const t0 = performance.now();
            const tick = () => { const s = document.getElementById('status');
              if (s.textContent) ok(s.className + '|' + s.textContent);
              else if (performance.now() - t0 > %d) fail('no answer'); else setTimeout(tick, 20); };
            tick(); })""" % (LIMIT * 1000)).split("|", 1)

    def saved(button, name):
        js("document.getElementById('%s').click()" % button)
        p = cdp.wait_event("Browser.downloadProgress", lambda p: p["state"] in ("completed", "canceled"))
        assert p["state"] == "completed", p
        path = os.path.join(downloads, name)
        data = open(path, "rb").read()
        os.remove(path)
        return data

    def current(ext):
        # The bytes a save would write, without a download (the browser holds
        # back many downloads in a row; the saves themselves are tested above
        # and below).
        return base64.b64decode(js("ravixPage.encode('%s').then(b => { let s = ''; for (const v of b) s += String.fromCharCode(v); "
                                   "return btoa(s); })" % ext))

    def set_file(selector, path):
        doc = cdp.call("DOM.getDocument", session)["root"]["nodeId"]
        node = cdp.call("DOM.querySelector", session, nodeId=doc, selector=selector)["nodeId"]
        cdp.call("DOM.setFileInputFiles", session, nodeId=node, files=[path])

    def choose_file(selector, path):
        # The page answers a chosen file in #status.
        js("document.getElementById('status').textContent = ''")
        set_file(selector, path)
        return js("new Promise(r => { const t = () => { const s = document.getElementById('status').textContent; "
                  "s ? r(s) : setTimeout(t, 20); }; t(); })")

    def native(args, out):
        subprocess.run([cli] + args, check=True)
        return open(out, "rb").read()

    failures = []

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failures.append(what)

    cdp.call("Page.navigate", session, url=url)
    info = js("window.ravixPage ? window.ravixPage.ready : new Promise(r => setTimeout(() => r(window.ravixPage.ready), 500))")
    check(len(info["filters"]) == 39, "the page lists the 39 filters")
    check(info["isolated"] != single, "the page is cross-origin isolated where served with the headers, else not")
    check((info["threads"] == 1) == single or os.cpu_count() == 1, "threads where isolated, one thread otherwise")
    print("engine:", js("document.getElementById('engine').textContent"))

    # A sample, a filter run three times, saved as PGM.
    sample = os.path.join(samples, "PORTRAIT.VGA")
    cls, text = status_after("const s = document.getElementById('sample'); s.value = 'PORTRAIT.VGA'; s.dispatchEvent(new Event('change'))")
    check(cls == "" and text.startswith("Opened PORTRAIT.VGA"), "opens a sample: " + text)
    display = js("Array.from(document.getElementById('picture').getContext('2d').getImageData(0,0,320,200).data.filter((v,i)=>i%4!=3))")
    subprocess.run([cli, "render", sample, "--palette", os.path.join(samples, "GRAY2.PAL"), "--display",
                    os.path.join(tmp, "d.png"), "--graph", os.path.join(tmp, "g.png")], check=True)
    check(bytes(display) == png_pixels(os.path.join(tmp, "d.png"))[3][:320 * 200 * 3], "the picture view equals ravix-cli render's")
    graph = js("Array.from(document.getElementById('graph').getContext('2d').getImageData(0,0,256,200).data.filter((v,i)=>i%4!=3))")
    check(bytes(graph) == png_pixels(os.path.join(tmp, "g.png"))[3], "the histogram equals ravix-cli render's")

    js("document.querySelector('#filters li[data-index=\"12\"]').click(); document.getElementById('times').value = '3'")
    cls, text = status_after("document.getElementById('run').click()")
    check(text.startswith("Done"), "runs filter 12 three times: " + text)
    want = native(["run", sample, "-o", os.path.join(tmp, "a.pgm"), "--filter", "12", "--times", "3"], os.path.join(tmp, "a.pgm"))
    check(saved("savePgm", "PORTRAIT.pgm") == want, "the saved PGM equals ravix-cli's bytes")

    # The brightness run of a drag over the picture view (shown at twice the size).
    box = js("(() => { const r = document.getElementById('picture').getBoundingClientRect(); return [r.left, r.top, r.width]; })()")
    k = box[2] / 320
    for kind, (x, y) in (("mousePressed", (10, 20)), ("mouseMoved", (150, 90)), ("mouseReleased", (300, 170))):
        cdp.call("Input.dispatchMouseEvent", session, type=kind, x=box[0] + (x + 0.5) * k, y=box[1] + (y + 0.5) * k,
                 button="left", buttons=0 if kind == "mouseReleased" else 1, clickCount=1)
    js("new Promise(r => { const t = () => document.getElementById('graphCaption').textContent.startsWith('Brightness') ? r() : setTimeout(t, 20); t(); })")
    graph = js("Array.from(document.getElementById('graph').getContext('2d').getImageData(0,0,256,200).data.filter((v,i)=>i%4!=3))")
    subprocess.run([cli, "run", sample, "-o", os.path.join(tmp, "a.vga"), "--filter", "12", "--times", "3"], check=True)
    subprocess.run([cli, "render", os.path.join(tmp, "a.pgm"), "--palette", os.path.join(samples, "GRAY2.PAL"),
                    "--display", os.path.join(tmp, "d2.png"), "--graph", os.path.join(tmp, "g2.png"),
                    "--line", "10", "20", "300", "170"], check=True)
    check(bytes(graph) == png_pixels(os.path.join(tmp, "g2.png"))[3], "the brightness run equals ravix-cli render --line's")
    if shot:
        cdp.call("Emulation.setDeviceMetricsOverride", session, width=1400, height=900, deviceScaleFactor=1, mobile=False)
        with open(shot, "wb") as f:
            f.write(base64.b64decode(cdp.call("Page.captureScreenshot", session, format="png")["data"]))

    # A generated picture above the banding threshold, a script from an .OMS file, saved as PNG.
    w, h = 1300, 900
    big = os.path.join(tmp, "big.pgm")
    with open(big, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (w, h) + bytes(((x * 7) ^ (y * 13) ^ (x * y // 97)) & 255 for y in range(h) for x in range(w)))
    text = choose_file("#file", big)
    check(text.startswith("Opened big.pgm"), "opens a generated %d x %d PGM: %s" % (w, h, text))
    steps = [0, 7, 21, 38, 5, 30]
    script = os.path.join(tmp, "steps.OMS")
    with open(script, "wb") as f:
        f.write(struct.pack("<%dH" % (len(steps) + 1), len(steps), *steps))
    text = choose_file("#loadScript", script)
    check(text.startswith("Loaded steps.OMS (6 steps)"), "loads the .OMS script: " + text)
    cls, text = status_after("document.getElementById('runScript').click()")
    check(text.startswith("Done"), "runs the script: " + text)
    native(["run", big, "-o", os.path.join(tmp, "b.png"), "--script", script], os.path.join(tmp, "b.png"))
    page_png = saved("savePng", "big.png")
    check(page_png == open(os.path.join(tmp, "b.png"), "rb").read(), "the saved PNG equals ravix-cli's bytes")
    want = native(["run", big, "-o", os.path.join(tmp, "b.pgm"), "--script", script], os.path.join(tmp, "b.pgm"))
    check(saved("savePgm", "big.pgm") == want, "the saved PGM after the script equals ravix-cli's bytes")

    # Every filter once on a picture of odd size, each from the opened picture.
    ow, oh = 641, 401
    odd = os.path.join(tmp, "odd.pgm")
    with open(odd, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (ow, oh) + bytes(((x * 5) ^ (y * 3) ^ (x * y // 31)) & 255 for y in range(oh) for x in range(ow)))
    choose_file("#file", odd)
    js("document.getElementById('times').value = '1'")
    differ = []
    for f in range(39):
        js("document.querySelector('#filters li[data-index=\"%d\"]').click()" % f)
        cls, text = status_after("document.getElementById('run').click()")
        want = native(["run", odd, "-o", os.path.join(tmp, "f.pgm"), "--filter", str(f)], os.path.join(tmp, "f.pgm"))
        got = current("pgm")
        if not text.startswith("Done") or got != want:
            differ.append(f)
        status_after("document.getElementById('undo').click()")
    check(not differ, "every filter once on a %d x %d picture gives ravix-cli's bytes%s" % (ow, oh, " (not: %s)" % differ if differ else ""))

    # Open the script's picture again for what follows.
    choose_file("#file", big)
    cls, text = status_after("document.getElementById('runScript').click()")

    # Abort: a long run stopped after its first progress report keeps the
    # passes done, which equal ravix-cli's for that many.
    js("document.querySelector('#filters li[data-index=\"23\"]').click(); document.getElementById('times').value = '1000';"
       "document.getElementById('progressText').textContent = ''")
    js("document.getElementById('status').textContent = ''; document.getElementById('run').click()")
    js("new Promise(r => { const t = () => document.getElementById('progressText').textContent.startsWith('pass') ? r() : setTimeout(t, 5); t(); })")
    js("document.getElementById('abort').click()")
    text = js("new Promise(r => { const t = () => { const s = document.getElementById('status').textContent; s ? r(s) : setTimeout(t, 20); }; t(); })")
    done = int(text.split()[2]) if text.startswith("Aborted after") else 0
    check(0 < done < 1000, "Abort stops a run of 1000 passes: " + text)
    want = native(["run", big, "-o", os.path.join(tmp, "ab.pgm"), "--script", script, "--filter", "23", "--times", str(max(done, 1))],
                  os.path.join(tmp, "ab.pgm"))
    check(saved("savePgm", "big.pgm") == want, "the aborted run's picture equals ravix-cli's after %d passes" % done)
    cls, text = status_after("document.getElementById('undo').click()")

    # Undo goes back to the opened picture; the script saved again gives the same file.
    cls, text = status_after("document.getElementById('undo').click()")
    orig = saved("savePgm", "big.pgm")
    check(orig == open(big, "rb").read(), "undo brings back the opened picture")
    check(saved("saveScript", "script.OMS") == open(script, "rb").read(), "the script saves as the same .OMS bytes")

    # PNG and GIF, decoded by the page's own code: ravix-cli's levels exactly.
    gw, gh = 97, 61
    pal = bytes((i * 37 + k * 91) & 255 for i in range(256) for k in range(3))
    idx = bytes((x * 5 + y * 3 + (x * y) % 7) & 255 for y in range(gh) for x in range(gw))
    rgb = [bytes((x * 3 + y * k * 7 + k * 50) & 255 for x in range(gw) for k in range(3)) for y in range(gh)]
    made = {
        "rgb8.png": lambda p: png_file(p, gw, gh, 2, 8, rgb),
        "rgba16.png": lambda p: png_file(p, gw, gh, 6, 16, [bytes((r[i // 8 * 3 + (i // 2) % 3] if i % 8 < 6 else 200) ^ (i % 2) * 77
                                                                       for i in range(gw * 8)) for r in rgb]),
        "grey2.png": lambda p: png_file(p, 96, 16, 0, 2, [bytes((x * 17 + y * 29) & 255 for x in range(24)) for y in range(16)]),
        "palette4.png": lambda p: png_file(p, 96, 40, 3, 4, [bytes((x * 11 + y) & 255 for x in range(48)) for y in range(40)],
                                           palette=pal[:48]),
        "plain.gif": lambda p: gif_file(p, gw, gh, idx, pal),
        "interlaced.gif": lambda p: gif_file(p, gw, gh, idx, pal, interlace=True),
    }
    # Too small a picture is refused in the workbench's words (render opens
    # as the workbench does; run would first try to stream it).
    small = os.path.join(tmp, "small.png")
    png_file(small, 96, 4, 0, 8, [bytes(96)] * 4)
    refusal = subprocess.run([cli, "render", small, "--palette", os.path.join(samples, "GRAY2.PAL"), "--display",
                              os.path.join(tmp, "s.raw"), "--graph", os.path.join(tmp, "t.raw")],
                             capture_output=True, text=True).stderr
    text = choose_file("#file", small)
    check(refusal.strip().endswith(text.split(": ", 1)[1]), "a 96 x 4 PNG is refused as ravix-cli refuses it: " + text)
    for name, make in made.items():
        path = os.path.join(tmp, name)
        make(path)
        want = native(["run", path, "-o", os.path.join(tmp, "e.pgm")], os.path.join(tmp, "e.pgm"))
        text = choose_file("#file", path)
        ok = text.startswith("Opened " + name)
        check(ok and current("pgm") == want, "%s gives ravix-cli's levels (%s)" % (name, text))

    # TIFF through UTIF (JPEG strips and tiles through the browser) and the
    # desktop's rules: ravix-cli's levels or its refusal.
    try:
        from tiff_corpus import tiff_corpus
    except ImportError as e:
        print("SKIP part: the TIFF pictures need Debian's python3-tifffile and python3-numpy (%s)" % e)
        tiff_corpus = None
    if tiff_corpus:
        tiffs = os.path.join(tmp, "tiff")
        os.makedirs(tiffs)
        for name, path, refused in tiff_corpus(tiffs, cli, big):
            text = choose_file("#file", path)
            if refused:
                words = subprocess.run([cli, "run", path, "-o", os.path.join(tmp, "t.pgm")], capture_output=True,
                                       text=True).stderr.strip()
                check(": " in text and words.endswith(": " + text.split(": ", 1)[1]),
                      "%s is refused in ravix-cli's words: %s" % (name, text))
                continue
            want = native(["run", path, "-o", os.path.join(tmp, "t.pgm")], os.path.join(tmp, "t.pgm"))
            got = current("pgm") if text.startswith("Opened " + name) else b""
            check(got == want, "%s gives ravix-cli's levels (%s)" % (name, text))

    # Kinds the browser decodes: a lossless WebP must give ravix-cli's levels;
    # a JPEG's difference is measured and printed (docs/browser.md states it).
    # The colour JPEG is the browser's own encoding of a generated picture.
    colour_jpeg = base64.b64decode(js("""(async () => {
        const w = %d, h = %d, c = new OffscreenCanvas(w, h), ctx = c.getContext('2d'), d = ctx.createImageData(w, h);
        for (let i = 0; i < w * h; ++i) { const x = i %% w, y = (i / w) | 0;
          d.data.set([(x * 3 + y) & 255, (x ^ y) & 255, (y * 5 + (x >> 3)) & 255, 255], 4 * i); }
        ctx.putImageData(d, 0, 0);
        const b = new Uint8Array(await (await c.convertToBlob({ type: 'image/jpeg', quality: 0.9 })).arrayBuffer());
        let s = ''; for (const v of b) s += String.fromCharCode(v); return btoa(s); })()""" % (w, h)))
    open(os.path.join(tmp, "colour.jpg"), "wb").write(colour_jpeg)
    for ext in ("webp", "jpg", "colour.jpg"):
        made = os.path.join(tmp, "big." + ext)
        if ext == "colour.jpg":
            os.rename(os.path.join(tmp, "colour.jpg"), made)
        else:
            subprocess.run([cli, "run", big, "-o", made, "--filter", "23"], check=True)
        want = native(["run", made, "-o", os.path.join(tmp, "c.pgm")], os.path.join(tmp, "c.pgm"))
        text = choose_file("#file", made)
        check(text.startswith("Opened big." + ext), "opens a %s through the browser: %s" % (ext, text))
        got = current("pgm")
        header = len(want) - w * h
        diffs = [abs(a - b) for a, b in zip(got[header:], want[header:]) if a != b]
        print("%s: %d of %d levels differ from ravix-cli's, by at most %d" % (ext, len(diffs), w * h, max(diffs, default=0)))
        if ext == "webp":
            check(got == want, "a lossless WebP read by the browser gives ravix-cli's levels")
        elif ext == "jpg":
            check(got == want, "a grey JPEG read by the browser gives ravix-cli's levels")
        else:
            check(len(got) == len(want), "a JPEG read by the browser has ravix-cli's size")

    # Undo's memory: with room for two steps of the 641 x 401 picture, the
    # opened picture is dropped after two runs, and undo goes back one step only.
    cdp.call("Page.navigate", session, url=url + "?undo-bytes=%d" % (2 * ow * oh + 1))
    js("new Promise(r => { const t = () => window.ravixPage ? r(window.ravixPage.ready) : setTimeout(t, 20); t(); })")
    choose_file("#file", odd)
    js("document.querySelector('#filters li[data-index=\"0\"]').click(); document.getElementById('times').value = '1'")
    status_after("document.getElementById('run').click()")
    after_one = current("pgm")
    status_after("document.getElementById('run').click()")
    history = js("Array.from(document.querySelectorAll('#history li'), li => li.textContent)")
    check(history[0].endswith("(not kept for undo)") and len(history) == 3, "the oldest step is dropped beyond the undo memory: %s" % history)
    status_after("document.getElementById('undo').click()")
    check(current("pgm") == after_one and js("document.getElementById('undo').disabled"),
          "undo goes back to the last step kept, and no further")

    # Let any late message arrive before the console is judged.
    js("new Promise(r => setTimeout(r, 200))")
    for e in cdp.errors:
        check(False, "no console error: " + e)
    if not cdp.errors:
        check(True, "no console errors")
    print("%d checks failed" % len(failures))
    return 1 if failures else 0


sys.exit(main())
