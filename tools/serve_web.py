"""Serves a folder on 127.0.0.1 with the headers for cross-origin isolation.

    serve_web.py FOLDER PORT [--plain]   (PORT 0: any free port, printed on the first line;
                                          --plain: without those headers, as a plain static host)"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".js": "text/javascript", ".mjs": "text/javascript", ".wasm": "application/wasm"}

    isolated = True

    def end_headers(self):
        if self.isolated:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        pass


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    Handler.isolated = "--plain" not in sys.argv[3:]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=folder))
    print("Serving %s on http://127.0.0.1:%d/" % (folder, server.server_address[1]), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
