"""Headless Chromium driven through the DevTools protocol on a pipe
(--remote-debugging-pipe): no WebSocket library and no browser download,
only the distribution's chromium."""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import time


def find_chromium():
    for name in (os.environ.get("CHROMIUM", ""), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise SystemExit("web-test: no chromium on PATH (scripts/setup web), or set CHROMIUM")


class Browser:
    def __init__(self, width=1280, height=720, sound_before_a_gesture=True):
        self.profile = tempfile.mkdtemp(prefix="brunthe-chromium-")
        r_ours, w_theirs = os.pipe()  # chromium writes on fd 4
        r_theirs, w_ours = os.pipe()  # chromium reads on fd 3
        args = [find_chromium(), "--headless=new", "--remote-debugging-pipe", "--user-data-dir=" + self.profile,
                "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-quic", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                # the page's timers run at full rate though no one looks at it
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                "--disable-backgrounding-occluded-windows", "--window-size=%d,%d" % (width, height),
                "about:blank"]
        if sound_before_a_gesture:
            args.insert(1, "--autoplay-policy=no-user-gesture-required")
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # chromium refuses to start as root otherwise

        def fds():
            # Copies first: a pipe's own number may already be 3 or 4.
            r, w = os.dup(r_theirs), os.dup(w_theirs)
            os.dup2(r, 3)
            os.dup2(w, 4)

        self.proc = subprocess.Popen(args, preexec_fn=fds, close_fds=False,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(r_theirs)
        os.close(w_theirs)
        self.rd = os.fdopen(r_ours, "rb", buffering=0)
        self.wr = os.fdopen(w_ours, "wb", buffering=0)
        self.buf = b""
        self.next_id = 0
        self.events = []
        self.console = []
        self.session = None

    def _read(self):
        while b"\0" not in self.buf:
            chunk = self.rd.read(1 << 16)
            if not chunk:
                raise RuntimeError("chromium closed the pipe")
            self.buf += chunk
        msg, self.buf = self.buf.split(b"\0", 1)
        return json.loads(msg)

    def call(self, method, params=None, session=True):
        self.next_id += 1
        mid = self.next_id
        msg = {"id": mid, "method": method, "params": params or {}}
        if session and self.session:
            msg["sessionId"] = self.session
        self.wr.write(json.dumps(msg).encode() + b"\0")
        while True:
            m = self._read()
            if m.get("id") == mid:
                if "error" in m:
                    raise RuntimeError("%s: %s" % (method, m["error"]))
                return m.get("result", {})
            self._event(m)

    def _event(self, m):
        if m.get("method") == "Runtime.consoleAPICalled":
            args = m["params"].get("args", [])
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in args))
        elif m.get("method"):
            self.events.append(m)

    def open(self, url, before=()):
        """A new tab on url; `before`: (method, params) calls made before it loads."""
        target = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True},
                                 session=False)["sessionId"]
        self.call("Runtime.enable")
        self.call("Page.enable")
        for method, params in before:
            self.call(method, params)
        self.call("Page.navigate", {"url": url})

    def eval(self, expression):
        r = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return r.get("result", {}).get("value")

    def wait_for(self, expression, timeout):
        end = time.time() + timeout
        while time.time() < end:
            if self.eval(expression):
                return True
            time.sleep(0.1)
        return False

    def touch(self, kind, points):
        """A touch event (touchStart, touchMove, touchEnd) with points [(id, x, y)] in CSS pixels."""
        self.call("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [
            {"id": i, "x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1} for i, x, y in points]})

    def screenshot(self):
        return base64.b64decode(self.call("Page.captureScreenshot", {"format": "png"})["data"])

    def close(self):
        try:
            self.call("Browser.close", session=False)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
