#!/usr/bin/env python3
"""Runs the browser build once in headless Chromium and collects what the page reports.

A loopback HTTP server (Python's http.server) serves the built page and any extra folders;
the page (web/loader.js) fetches the files it is told to, runs the game, and posts the files
it is told to collect back to this server, then a final "done" with the exit code and its log.

  run_in_browser.py --page DIR --out DIR [--mount /prefix=DIR] [--file URL|/path] [--cwd /path]
                    [--collect /path] [--measure S] [--timeout S] [--size WxH]
                    [--browser-flag FLAG] -- GAME ARGS...

Chromium is found on PATH (chromium, chromium-browser) or given by $WOBBLEMART_CHROMIUM.
Exit code: the game's, or 3 when the page never reported.
"""
import argparse
import http.server
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import urllib.parse


def find_chromium():
    configured = os.environ.get("WOBBLEMART_CHROMIUM")
    if configured:
        return configured
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    sys.exit("run_in_browser: no chromium on PATH (set WOBBLEMART_CHROMIUM)")


class Results:
    def __init__(self, out):
        self.out = out
        self.code = None
        self.done = threading.Event()


def make_handler(page, mounts, results):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *a, **kw):
            super().__init__(*a, directory=page, **kw)

        def translate_path(self, path):
            clean = urllib.parse.urlsplit(path).path
            for prefix, folder in mounts:
                if clean.startswith(prefix + "/"):
                    rel = urllib.parse.unquote(clean[len(prefix) + 1:])
                    full = os.path.realpath(os.path.join(folder, rel))
                    if full.startswith(os.path.realpath(folder) + os.sep):
                        return full
                    return os.path.join(folder, "\0missing")
            return super().translate_path(path)

        def end_headers(self):
            self.send_header("Cache-Control", "no-store")
            super().end_headers()

        def do_POST(self):
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length)
            if "name" in query:
                name = os.path.basename(query["name"][0])
                if name:
                    with open(os.path.join(results.out, name), "wb") as f:
                        f.write(body)
            if "done" in query:
                with open(os.path.join(results.out, "page.log"), "wb") as f:
                    f.write(body)
                try:
                    results.code = int(query["done"][0])
                except ValueError:
                    results.code = 1
                results.done.set()
            self.send_response(204)
            self.end_headers()

        def log_message(self, fmt, *args):  # keep test output to what matters
            pass

    return Handler


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--page", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--mount", action="append", default=[])
    ap.add_argument("--file", action="append", default=[])
    ap.add_argument("--collect", action="append", default=[])
    ap.add_argument("--cwd")
    ap.add_argument("--browser-flag", action="append", default=[])
    ap.add_argument("--measure", type=float, default=0)
    ap.add_argument("--timeout", type=float, default=240)
    ap.add_argument("--size", default="1280x720")
    ap.add_argument("args", nargs="*")
    o = ap.parse_args()

    os.makedirs(o.out, exist_ok=True)
    mounts = []
    for m in o.mount:
        prefix, folder = m.split("=", 1)
        mounts.append(("/" + prefix.strip("/"), os.path.abspath(folder)))
    results = Results(o.out)
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), make_handler(os.path.abspath(o.page), mounts, results))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]

    query = [("arg", a) for a in o.args] + [("file", f) for f in o.file]
    query += [("collect", c) for c in o.collect] + [("report", "/result")]
    if o.cwd:
        query.append(("cwd", o.cwd))
    if o.measure > 0:
        query.append(("measure", str(o.measure)))
    url = "http://127.0.0.1:%d/index.html?%s" % (port, urllib.parse.urlencode(query))

    width, height = o.size.split("x")
    profile = tempfile.mkdtemp(prefix="wm-chromium-")
    flags = [
        "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
        "--disable-quic", "--no-first-run", "--no-default-browser-check",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--disable-extensions", "--mute-audio", "--autoplay-policy=no-user-gesture-required",
        "--disable-dev-shm-usage",
        "--window-size=%s,%s" % (width, height), "--user-data-dir=" + profile,
    ]
    flags += o.browser_flag
    # Chromium's sandbox cannot start as root (containers, CI); everyone else keeps it.
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    browser = subprocess.Popen([find_chromium()] + flags + [url],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        finished = results.done.wait(o.timeout)
    finally:
        try:
            os.killpg(browser.pid, signal.SIGTERM)
            browser.wait(10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(browser.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    log = os.path.join(o.out, "page.log")
    if not finished:
        print("run_in_browser: the page did not report within %g s" % o.timeout)
        return 3
    if results.code != 0 and os.path.exists(log):
        with open(log, errors="replace") as f:
            sys.stdout.write(f.read()[-4000:])
    return results.code


if __name__ == "__main__":
    sys.exit(main())
