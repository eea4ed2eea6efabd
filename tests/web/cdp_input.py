#!/usr/bin/env python3
"""Real input on the page itself: headless Chromium driven through the DevTools protocol (over
--remote-debugging-pipe), with mouse and touch events the browser delivers to the page as a
user's would, so the page's own event handling is tested, not only the game behind it.

  cdp_input.py --page DIR --out DIR --check SCENARIO_CHECK --data DIR

Each case starts the page as a player would (no script), sends its events, asks the page for a
dump (the same JSON as a scripted run's) and checks it with scenario_check against the case's
expectations (tests/web/cdp/NAME.expect).
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import http.server
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_in_browser  # noqa: E402  (the server and the browser's flags)


class Cdp:
    """The DevTools protocol over the two pipes Chromium reads (fd 3) and writes (fd 4)."""

    def __init__(self, browser, to_browser, from_browser):
        self.browser = browser
        self.out = os.fdopen(to_browser, "wb", buffering=0)
        self.inp = os.fdopen(from_browser, "rb", buffering=0)
        self.next_id = 0
        self.answers = {}
        self.cond = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        buf = b""
        while True:
            chunk = self.inp.read(65536)
            if not chunk:
                with self.cond:
                    self.answers[None] = "closed"
                    self.cond.notify_all()
                return
            buf += chunk
            while b"\0" in buf:
                raw, buf = buf.split(b"\0", 1)
                msg = json.loads(raw)
                if "id" in msg:
                    with self.cond:
                        self.answers[msg["id"]] = msg
                        self.cond.notify_all()

    def call(self, method, session=None, timeout=60, **params):
        self.next_id += 1
        mid = self.next_id
        msg = {"id": mid, "method": method, "params": params}
        if session:
            msg["sessionId"] = session
        self.out.write(json.dumps(msg).encode() + b"\0")
        deadline = time.time() + timeout
        with self.cond:
            while mid not in self.answers:
                if None in self.answers:
                    raise RuntimeError("the browser closed the protocol pipe")
                left = deadline - time.time()
                if left <= 0:
                    raise RuntimeError("no answer to " + method)
                self.cond.wait(left)
            answer = self.answers.pop(mid)
        if "error" in answer:
            raise RuntimeError("%s: %s" % (method, answer["error"]))
        return answer.get("result", {})


class Page:
    def __init__(self, cdp, session):
        self.cdp = cdp
        self.session = session

    def js(self, expression):
        r = self.cdp.call("Runtime.evaluate", self.session, expression=expression,
                          awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in r:
            raise RuntimeError("page: %s: %s" % (expression, r["exceptionDetails"]))
        return r["result"].get("value")

    def wait_for(self, expression, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.js(expression):
                return
            time.sleep(0.05)
        raise RuntimeError("the page never had " + expression)

    def seconds(self, s):
        time.sleep(s)

    def css(self, x, y):
        """Page (CSS) pixels of a world point of the game's main camera."""
        return self.js("wmWorldToPage(%r, %r)" % (x, y))

    def mouse(self, kind, point):
        self.cdp.call("Input.dispatchMouseEvent", self.session, type=kind, x=point[0],
                      y=point[1], button="left", buttons=1 if kind != "mouseReleased" else 0,
                      clickCount=1)

    def touch(self, kind, points):
        self.cdp.call("Input.dispatchTouchEvent", self.session, type=kind,
                      touchPoints=[{"x": p[0], "y": p[1], "id": i} for i, p in points])

    def key(self, text):
        for kind in ("keyDown", "keyUp"):
            self.cdp.call("Input.dispatchKeyEvent", self.session, type=kind, key=text,
                          text=text if kind == "keyDown" else None,
                          windowsVirtualKeyCode=ord(text) if len(text) == 1 else 27)

    def dump(self, path):
        text = self.js("wmDump()")
        with open(path, "w") as f:
            f.write(text)


def drag_banana_by_mouse(page):
    """A mouse drag of the banana from its shelf onto the fruit counter."""
    path = [page.css(-14.3, 0.7), page.css(-14.0, 1.5), page.css(-13.0, 3.2), page.css(-12, 4.8)]
    page.mouse("mousePressed", path[0])
    for a, b in zip(path, path[1:]):
        for i in range(1, 6):
            t = i / 5.0
            page.mouse("mouseMoved", (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t))
            page.seconds(0.02)
    page.seconds(0.5)
    page.mouse("mouseReleased", path[-1])
    page.seconds(1.0)


def carry_two_goods_by_touch(page):
    """Two fingers at once: the milk and the juice, each carried to its own place."""
    milk = [page.css(-13.3, 4.4), page.css(-14, 3.5), page.css(-15, 2.5), page.css(-16, 1.5)]
    juice = [page.css(-11.5, 4.4), page.css(-10.5, 3.5), page.css(-9.5, 2.5), page.css(-8.8, 1.5)]
    page.touch("touchStart", [(0, milk[0]), (1, juice[0])])
    page.seconds(0.05)
    for step in range(1, len(milk)):
        for i in range(1, 6):
            t = i / 5.0
            m = [milk[step - 1][k] + (milk[step][k] - milk[step - 1][k]) * t for k in (0, 1)]
            j = [juice[step - 1][k] + (juice[step][k] - juice[step - 1][k]) * t for k in (0, 1)]
            page.touch("touchMove", [(0, m), (1, j)])
            page.seconds(0.02)
    page.seconds(0.5)
    page.touch("touchEnd", [])
    page.seconds(0.8)


CASES = [
    ("mouse_drag", ["--scene", "GameScene"], drag_banana_by_mouse),
    ("two_finger_touch", ["--scene", "GameScene"], carry_two_goods_by_touch),
]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--page", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--check", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--expect", default=os.path.join(os.path.dirname(__file__), "cdp"))
    ap.add_argument("--size", default="1280x720")
    o = ap.parse_args()
    os.makedirs(o.out, exist_ok=True)

    results = run_in_browser.Results(o.out)
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), run_in_browser.make_handler(os.path.abspath(o.page), [],
                                                      {"/result": results}))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]

    failed = []
    for name, args, act in CASES:
        profile = tempfile.mkdtemp(prefix="wm-cdp-")
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()

        def pipes():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        width, height = o.size.split("x")
        flags = run_in_browser.browser_flags(profile, width, height)
        flags.append("--remote-debugging-pipe")
        browser = subprocess.Popen([run_in_browser.find_chromium()] + flags + ["about:blank"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True, preexec_fn=pipes, pass_fds=(3, 4))
        os.close(to_browser_r)
        os.close(from_browser_w)
        try:
            cdp = Cdp(browser, to_browser_w, from_browser_r)
            query = [("arg", a) for a in ["--data", "/data", "--user-dir", "/persistent"] + args]
            url = "http://127.0.0.1:%d/index.html?%s" % (port, urllib.parse.urlencode(query))
            target = cdp.call("Target.createTarget", url="about:blank")["targetId"]
            session = cdp.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
            cdp.call("Emulation.setTouchEmulationEnabled", session, enabled=True, maxTouchPoints=5)
            cdp.call("Page.navigate", session, url=url)
            page = Page(cdp, session)
            page.wait_for("window.wmStats && window.wmStats.firstFrameMs > 0")
            page.seconds(0.8)
            act(page)
            dump = os.path.join(o.out, name + ".json")
            page.dump(dump)
            check = subprocess.run([o.check, dump, os.path.join(o.expect, name + ".expect"),
                                    o.data], capture_output=True, text=True)
            sys.stdout.write(check.stdout)
            if check.returncode != 0:
                sys.stdout.write(check.stderr)
                failed.append(name)
        except RuntimeError as e:
            print("%s: %s" % (name, e))
            failed.append(name)
        finally:
            try:
                os.killpg(browser.pid, signal.SIGTERM)
                browser.wait(10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(browser.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            shutil.rmtree(profile, ignore_errors=True)
    server.shutdown()
    if failed:
        print("cdp_input: failed: " + ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
