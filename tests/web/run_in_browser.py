#!/usr/bin/env python3
"""Runs the browser build once in headless Chromium and collects what the page reports.

A loopback HTTP server (Python's http.server) serves the built page and any extra folders;
the page (web/loader.js) fetches the files it is told to, runs the game, and posts the files
it is told to collect back to this server, then a final "done" with the exit code and its log.

  run_in_browser.py --page DIR --out DIR [--mount /prefix=DIR] [--file URL|/path] [--cwd /path]
                    [--collect /path] [--persist /path] [--measure S] [--timeout S] [--size WxH]
                    [--profile DIR] [--browser-flag FLAG] [--next-arg ARG]... [--next-file F]...
                    -- GAME ARGS...

--persist keeps that folder of a scripted run in the browser's storage. --next-arg (and
--next-file) make the page load itself again afterwards with that command line (a reload in
the same browser); its files land in OUT/next. --profile keeps the browser's profile in DIR
(a second run with the same DIR is a browser restart). "{origin}" in a game argument becomes
this server's address.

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
    """What one page load reports; the POST path says which load (/result, /result-next)."""

    def __init__(self, out):
        self.out = out
        self.code = None
        self.done = threading.Event()


def make_handler(page, mounts, loads):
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
            split = urllib.parse.urlsplit(self.path)
            results = loads.get(split.path)
            if results is None:
                self.send_response(404)
                self.end_headers()
                return
            query = urllib.parse.parse_qs(split.query)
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


def browser_flags(profile, width, height):
    """Headless, software GL, a fresh (or the given) profile, nothing that talks to the net."""
    flags = [
        "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
        "--disable-quic", "--no-first-run", "--no-default-browser-check",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--disable-extensions", "--mute-audio", "--autoplay-policy=no-user-gesture-required",
        "--disable-dev-shm-usage",
        "--window-size=%s,%s" % (width, height), "--user-data-dir=" + profile,
    ]
    # Chromium's sandbox cannot start as root (containers, CI); everyone else keeps it.
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    return flags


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
    ap.add_argument("--persist")
    ap.add_argument("--profile")
    ap.add_argument("--next-arg", action="append", default=[])
    ap.add_argument("--next-file", action="append", default=[])
    ap.add_argument("args", nargs="*")
    o = ap.parse_args()

    os.makedirs(o.out, exist_ok=True)
    mounts = []
    for m in o.mount:
        prefix, folder = m.split("=", 1)
        mounts.append(("/" + prefix.strip("/"), os.path.abspath(folder)))
    results = Results(o.out)
    loads = {"/result": results}
    following = None
    if o.next_arg:
        os.makedirs(os.path.join(o.out, "next"), exist_ok=True)
        following = Results(os.path.join(o.out, "next"))
        loads["/result-next"] = following
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), make_handler(os.path.abspath(o.page), mounts, loads))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]

    origin = "http://127.0.0.1:%d" % port

    def page_url(args, files, report, then=None):
        # "{origin}" in an argument is this server (a catalogue or ad server for the game).
        query = [("arg", a.replace("{origin}", origin)) for a in args]
        query += [("file", f) for f in files]
        query += [("collect", c) for c in o.collect] + [("report", report)]
        if o.cwd:
            query.append(("cwd", o.cwd))
        if o.persist:
            query.append(("persist", o.persist))
        if o.measure > 0:
            query.append(("measure", str(o.measure)))
        if then:
            query.append(("then", then))
        return "/index.html?" + urllib.parse.urlencode(query)

    then = page_url(o.next_arg, o.next_file, "/result-next") if following else None
    url = "http://127.0.0.1:%d%s" % (port, page_url(o.args, o.file, "/result", then))

    width, height = o.size.split("x")
    profile = o.profile or tempfile.mkdtemp(prefix="wm-chromium-")
    os.makedirs(profile, exist_ok=True)
    flags = browser_flags(profile, width, height)
    flags += o.browser_flag
    browser = subprocess.Popen([find_chromium()] + flags + [url],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        finished = results.done.wait(o.timeout)
        if finished and following and results.code == 0:
            finished = following.done.wait(o.timeout)
            results = following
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
        if not o.profile:
            shutil.rmtree(profile, ignore_errors=True)
    log = os.path.join(results.out, "page.log")
    if not finished:
        print("run_in_browser: the page did not report within %g s" % o.timeout)
        return 3
    if results.code != 0 and os.path.exists(log):
        with open(log, errors="replace") as f:
            sys.stdout.write(f.read()[-4000:])
    return results.code


if __name__ == "__main__":
    sys.exit(main())
