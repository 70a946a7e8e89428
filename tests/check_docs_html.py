#!/usr/bin/env python3
"""Opens every page of the built HTML manual in headless Chromium.

Fails on a page that logs a console error or an uncaught exception, a
request that fails or answers 400 or more, a picture that does not show, a
link to a page or anchor of the manual that is not there, a link that leaves
the manual, a page without a link to the gallery, and a page the search
index does not hold. The site is served over HTTP from this process, as
the search needs (a file:// page may not fetch its index).

Usage: check_docs_html.py SITE_DIR [--chromium PROGRAM] [--screenshot PAGE.html OUT.png]
       check_docs_html.py --mkdocs MKDOCS --config mkdocs.yml [...]   (builds the site into a scratch folder first)
"""
import argparse
import base64
import functools
import html.parser
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

import websocket  # Debian's python3-websocket


class Ids(html.parser.HTMLParser):
    """The ids and names a fragment can point at."""

    def __init__(self):
        super().__init__()
        self.ids = set()

    def handle_starttag(self, tag, attrs):
        for key, value in attrs:
            if key == "id" or (tag == "a" and key == "name"):
                self.ids.add(value)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Page:
    """One DevTools connection to a page target."""

    def __init__(self, url):
        self.ws = websocket.create_connection(url, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def wait_for(self, method):
        """Collects events until `method` arrives (it is kept with the rest)."""
        for i, e in enumerate(self.events):
            if e.get("method") == method:
                return
        while True:
            message = json.loads(self.ws.recv())
            self.events.append(message)
            if message.get("method") == method:
                return

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")


def start_chromium(program, profile):
    args = [program, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
            "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
            "--remote-debugging-port=0", f"--user-data-dir={profile}", "--window-size=1280,900", "about:blank"]
    browser = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    active = os.path.join(profile, "DevToolsActivePort")
    # Chromium writes the port it chose once it listens; there is no other
    # way to learn it than to look for the file.
    for _ in range(600):
        if os.path.exists(active) and open(active).read().count("\n") >= 1:
            break
        if browser.poll() is not None:
            raise SystemExit(f"{program} exited with {browser.returncode}")
        time.sleep(0.05)
    else:
        browser.kill()
        raise SystemExit(f"{program} wrote no DevToolsActivePort")
    port = int(open(active).read().split("\n")[0])
    targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
    page = next(t for t in targets if t["type"] == "page")
    return browser, page["webSocketDebuggerUrl"]


LINKS = """(() => ({
  links: [...document.querySelectorAll('a[href]')].map(a => a.href),
  images: [...document.images].map(i => ({src: i.currentSrc || i.src, shown: i.complete && i.naturalWidth > 0})),
  title: document.title,
  nav: document.querySelectorAll('nav a, .navbar a').length
}))()"""


def problems_of(page, events, base, site):
    found = []
    for e in events:
        method, p = e.get("method"), e.get("params", {})
        if method == "Runtime.exceptionThrown":
            d = p["exceptionDetails"]
            found.append(f"exception: {d.get('exception', {}).get('description') or d.get('text')}")
        elif method == "Runtime.consoleAPICalled" and p.get("type") in ("error", "assert"):
            found.append("console error: " + " ".join(str(a.get("value", a.get("description"))) for a in p["args"]))
        elif method == "Log.entryAdded" and p["entry"]["level"] == "error":
            found.append(f"log error: {p['entry']['text']} {p['entry'].get('url', '')}")
        elif method == "Network.loadingFailed" and not p.get("canceled"):
            found.append(f"request failed: {p.get('errorText')}")
        elif method == "Network.responseReceived" and p["response"]["status"] >= 400:
            found.append(f"HTTP {p['response']['status']}: {p['response']['url']}")
    return found


def check_link(href, base, site, ids_cache):
    parsed = urllib.parse.urlsplit(href)
    if parsed.scheme in ("mailto", "javascript"):
        return None
    if not href.startswith(base):
        return f"link leaves the manual: {href}"
    path = urllib.parse.unquote(parsed.path[len(urllib.parse.urlsplit(base).path):]) or "index.html"
    if path.endswith("/"):
        path += "index.html"
    target = os.path.join(site, path)
    if not os.path.isfile(target):
        return f"broken link: {href}"
    if parsed.fragment and target.endswith(".html"):
        if target not in ids_cache:
            parser = Ids()
            parser.feed(open(target, encoding="utf-8").read())
            ids_cache[target] = parser.ids
        if urllib.parse.unquote(parsed.fragment) not in ids_cache[target]:
            return f"broken anchor: {href}"
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("site", nargs="?")
    ap.add_argument("--mkdocs")
    ap.add_argument("--config")
    ap.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    ap.add_argument("--screenshot", nargs=2, metavar=("PAGE", "PNG"))
    args = ap.parse_args()
    scratch = None
    if args.mkdocs:
        scratch = tempfile.mkdtemp(prefix="ravix-site-")
        site = os.path.join(scratch, "site")
        built = subprocess.run([args.mkdocs, "build", "-q", "-f", args.config, "-d", site])
        if built.returncode != 0:
            raise SystemExit(f"mkdocs build failed with {built.returncode}")
    else:
        site = os.path.abspath(args.site)
    try:
        return check(site, args)
    finally:
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)


def check(site, args):
    pages = sorted(os.path.relpath(os.path.join(d, f), site)
                   for d, _, files in os.walk(site) for f in files if f.endswith(".html"))
    if not pages:
        raise SystemExit(f"no pages in {site}")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/"

    index = json.load(open(os.path.join(site, "search", "search_index.json"), encoding="utf-8"))
    indexed = {d["location"].split("#")[0] for d in index["docs"]}

    failures, ids_cache, seen_images = [], {}, 0
    profile = tempfile.mkdtemp(prefix="ravix-chromium-")
    browser = None
    try:
        browser, ws_url = start_chromium(args.chromium, profile)
        page = Page(ws_url)
        for domain in ("Page", "Runtime", "Log", "Network"):
            page.call(f"{domain}.enable")
        for name in pages:
            page.events = []
            page.call("Page.navigate", url=base + name)
            page.wait_for("Page.loadEventFired")
            # Pictures below the fold load too: the page is checked whole.
            facts = page.evaluate("Promise.all([...document.images].map(i => i.decode().catch(() => null)))"
                                  " .then(() => " + LINKS + ")")
            found = problems_of(page, page.events, base, site)
            for img in facts["images"]:
                seen_images += 1
                if not img["shown"]:
                    found.append(f"picture not shown: {img['src']}")
            for href in sorted(set(facts["links"])):
                problem = check_link(href, base, site, ids_cache)
                if problem:
                    found.append(problem)
            if name not in ("404.html", "filters.html") and base + "filters.html" not in facts["links"]:
                found.append("no link to the gallery")
            if name != "404.html" and name not in indexed:
                found.append("not in the search index")
            if facts["nav"] < len(pages) - 2:
                found.append(f"navigation holds {facts['nav']} links")
            if args.screenshot and name == args.screenshot[0]:
                shot = page.call("Page.captureScreenshot", format="png")
                with open(args.screenshot[1], "wb") as f:
                    f.write(base64.b64decode(shot["data"]))
            print(f"{name}: {len(facts['links'])} links, {len(facts['images'])} pictures"
                  + (f", {len(found)} problems" if found else ""))
            failures += [f"{name}: {p}" for p in found]
        # The search box finds a word of a page.
        page.events = []
        page.call("Page.navigate", url=base + "index.html?q=streamed")
        page.wait_for("Page.loadEventFired")
        hits = page.evaluate("""new Promise(done => {
            const look = (n) => { const r = document.querySelectorAll('#mkdocs-search-results a');
                                  if (r.length || n == 0) done([...r].map(a => a.getAttribute('href')));
                                  else setTimeout(() => look(n - 1), 100); };
            look(100); })""")
        print(f"search 'streamed': {hits}")
        if not any(h.lstrip("./").startswith("big-pictures.html") for h in hits):
            failures.append(f"search for 'streamed' does not find big-pictures.html: {hits}")
        failures += [f"search: {p}" for p in problems_of(page, page.events, base, site)]
    finally:
        if browser:
            browser.kill()
            browser.wait()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    print(f"{len(pages)} pages, {seen_images} pictures")
    for f in failures:
        print(f"FAILED {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
