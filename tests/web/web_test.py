#!/usr/bin/env python3
"""make web-test: the browser build in headless Chromium on a loopback server.

    tests/web/web_test.py BUILD_WEB NATIVE_BINARY

Checks that the title draws (a screenshot with many colours), that Classic_1
autoplayed with START pressed is won in the browser, that the coins of that
win are still there after a reload (IndexedDB), that a page given ?boards= a
board server of its own (another origin) puts the win on it and reads its
rows back, that touches steer the fighters (one stick, then one per half in a
two-player scene), that a DPR-2 phone's canvas has twice the CSS size and the
game lays out for it (portrait too), and prints the frame cost in the browser
against the native build's for the same Sandbox fight."""
import functools
import http.server
import shutil
import socket
import tempfile
import json
import os
import struct
import subprocess
import sys
import threading
import time
import urllib.parse
import urllib.request
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402

FAILED = []
CHECKED = []


def check(ok, what):
    print("web: %s: %s" % (what, "yes" if ok else "NO"))
    CHECKED.append(what)
    if not ok:
        FAILED.append(what)


def png_colours(data):
    """The number of distinct colours of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        n, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if tag == b"IHDR":
            width, height, depth, kind = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and kind in (2, 6)
        elif tag == b"IDAT":
            idat += body
        pos += 12 + n
    bpp = 3 if kind == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    prev = bytearray(stride)
    colours = set()
    at = 0
    for _ in range(height):
        f = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        for i in range(0, stride, bpp):
            colours.add(bytes(line[i:i + 3]))
        prev = line
    return len(colours)


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})

    def log_message(self, *args):
        pass


def serve(folder):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/index.html" % server.server_address[1]


def run(browser, base, params, timeout):
    """Opens the page with these query parameters and waits for the run's end."""
    browser.open(base + "?" + urllib.parse.urlencode(params))
    done = browser.wait_for("document.title == 'brunthe: done'", timeout)
    text = lambda id: browser.eval("document.getElementById('%s').textContent" % id) or ""
    events = [json.loads(line) for line in text("events").splitlines() if line.strip()]
    summary = json.loads(text("summary") or "null")
    figures = json.loads(text("figures") or "null")
    return done, events, summary, figures


def native_frame_ms(binary, scene, seconds):
    """The native build's milliseconds a frame: a long run less a short one."""
    def wall(s):
        t = time.perf_counter()
        subprocess.run([binary, "--headless", "--scene", scene, "--seconds", str(s), "--autoplay", "--data-dir", data],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.perf_counter() - t
    import tempfile
    data = tempfile.mkdtemp(prefix="brunthe-native-")
    short, long_ = min(wall(1) for _ in range(2)), min(wall(1 + seconds) for _ in range(2))
    return (long_ - short) * 1000 / (seconds * 60)


def same_arithmetic(base, native):
    """Whether the page and the native build reach the same world from the same
    autoplayed fights (seed, frame time and a fresh store each): online pairs
    of the two builds are refused while they do not. A figure, not a check."""
    found = []
    for scene, seconds in (("2 Player", 30), ("Classic_6", 40)):
        b = Browser()
        done, _, page, _ = run(b, base, {"scene": scene, "seconds": str(seconds), "autoplay": "1", "headless": "1", "seed": "3"}, 300)
        b.close()
        data = tempfile.mkdtemp(prefix="brunthe-native-")
        subprocess.run([native, "--headless", "--scene", scene, "--seconds", str(seconds), "--autoplay", "--seed", "3",
                        "--data-dir", data, "--summary", os.path.join(data, "summary.json")],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(data, "summary.json")) as f:
            nat = json.load(f)
        shutil.rmtree(data, ignore_errors=True)
        if not done or not page:
            found.append("%s: the page did not end" % scene)
            continue
        gap = 0.0
        for a, b_ in zip(page.get("bodies", []), nat.get("bodies", [])):
            gap = max([gap] + [abs(x - y) for x, y in zip(a["position"], b_["position"])])
        same = page.get("bodies") == nat.get("bodies") and page.get("fighters") == nat.get("fighters")
        found.append("%s %d s: %s" % (scene, seconds, "same" if same else "differs (bodies up to %.3g apart)" % gap))
    print("web and native arithmetic, the same autoplayed fight: " + "; ".join(found))


STARS = "brunthe_totalstars"
# Level 1 won with the kill-all booster (the ads answer at once), then back to
# the level list, whose leaderboard components report the stars (the run lasts
# long enough for that on a loaded machine too).
WIN_CLASSIC1 = [{"t": 0.5, "press": "TutorialManager.clickDone"}, {"t": 1.0, "press": "SkipMission"},
                {"t": 6.0, "press": "GUIScreenSpace.clickPause"},
                {"t": 6.5, "click": "GUIManager/GUI_/panelPause/Card/Boosters/btkill"},
                {"t": 9.0, "press": "GUIManager.click_ToLevels"}]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class BoardServer:
    """A private redis-server and the board server on loopback ports (as make boards runs them)."""

    def __init__(self, native):
        binary = os.path.join(os.path.dirname(native), "server", "boards", "brunthe-boards")
        self.dir = tempfile.mkdtemp(prefix="brunthe-web-boards-")
        self.procs, self.url = [], None
        if not os.access(binary, os.X_OK) or not shutil.which("redis-server"):
            return
        port = free_port()
        self.procs.append(subprocess.Popen(
            ["redis-server", "--port", str(port), "--bind", "127.0.0.1", "--dir", self.dir, "--save", "",
             "--appendonly", "no", "--protected-mode", "yes", "--loglevel", "warning", "--logfile", ""],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        for _ in range(100):
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=0.2) as c:
                    c.sendall(b"PING\r\n")
                    if c.recv(16).startswith(b"+PONG"):
                        break
            except OSError:
                time.sleep(0.05)
        server = subprocess.Popen([binary, "--listen", "127.0.0.1:0", "--redis", "127.0.0.1:%d" % port],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.procs.append(server)
        line = server.stdout.readline()
        if line.startswith("listening on "):
            self.url = line[len("listening on "):].strip()

    def top(self, board):
        """The board's rows on the server, (name, score) each."""
        with urllib.request.urlopen("%s/v1/boards/%s/top?n=10" % (self.url, board), timeout=5) as r:
            reply = json.loads(r.read())
        rows = reply.get("rows", []) if isinstance(reply, dict) else reply
        return [(row["name"], row["score"]) for row in rows]

    def close(self):
        for p in reversed(self.procs):
            p.terminate()
            try:
                p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def boards_in_the_page(base, native):
    """The page on one origin, the board server on another: the win is on the server, its rows in the page."""
    stack = BoardServer(native)
    try:
        if not stack.url:
            check(False, "a board server starts (redis-server, brunthe-boards)")
            return
        b = Browser()
        done, events, summary, figures = run(b, base, {"scene": "Classic_1", "seconds": "16", "ads": "ready",
                                                       "input": json.dumps(WIN_CLASSIC1), "boards": stack.url}, 120)
        probes = [e.get("connected") for e in events if e.get("ev") == "boardProbe"]
        rows = [(r["player"], r["score"]) for r in ((summary or {}).get("boards") or {}).get(STARS, [])]
        on_server = stack.top(STARS)
        waits = sorted((figures or {}).get("httpMs") or [0])
        print("web: board requests from the page: %d, each waited p50 %.1f ms, max %.1f ms" % (
            len((figures or {}).get("httpMs") or []), waits[len(waits) // 2], waits[-1]))
        check(done and probes[:1] == [True] and len(rows) == 1 and rows == on_server and rows[0][1] >= 1,
              "the win reaches a board server on another origin and its rows come back (%s)" % on_server)
        # Reloaded, the page is the same player (its registration was kept): still one row.
        done, _, summary, _ = run(b, base, {"scene": "Title", "seconds": "2", "boards": stack.url}, 60)
        again = stack.top(STARS)
        check(done and again == on_server, "reloaded, the page is the same player on the board server (%s)" % again)
        # No server at that address: the page ends its run on the device's boards.
        done, events, _, _ = run(b, base, {"scene": "Title", "seconds": "2",
                                           "boards": "http://127.0.0.1:%d" % free_port()}, 60)
        probes = [e.get("connected") for e in events if e.get("ev") == "boardProbe"]
        check(done and probes[:1] == [False], "a board server that is not there leaves the device's boards")
        b.close()
        bad_board_replies(base, stack.url)
    finally:
        stack.close()


class StandIn(http.server.BaseHTTPRequestHandler):
    """A board server's stand-in answering every request with the server's `reply` (status, headers, body)."""

    def do_GET(self):
        status, headers, body = self.server.reply
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_POST = do_GET

    def do_OPTIONS(self):
        self.send_response(204)
        for name, value in (("Access-Control-Allow-Origin", "*"), ("Access-Control-Allow-Headers", "*")):
            self.send_header(name, value)
        self.end_headers()

    def log_message(self, *args):
        pass


def bad_board_replies(base, real):
    """The page's reader of a board server's replies: each bad reply leaves the device's boards (the probe
    says not connected) and the page ends its run; a plain good one connects."""
    cors = [("Access-Control-Allow-Origin", "*"), ("Content-Type", "application/json")]
    cases = [
        ("a redirect (to a real board server)", (302, cors + [("Location", real + "/v1/boards/%s/top?n=1" % STARS)],
                                                b""), False),
        ("a reply past the probe's 16 KB", (200, cors, b'{"rows":[],"pad":"' + b"x" * 20000 + b'"}'), False),
        ("no Access-Control-Allow-Origin (the browser keeps it)", (200, [("Content-Type", "application/json")],
                                                                    b'{"rows":[]}'), False),
        ("a 503", (503, cors + [("Retry-After", "5")], b'{"error":"busy"}'), False),
        ("a plain good reply", (200, cors, b'{"rows":[]}'), True),
    ]
    b = Browser()
    results = []
    for what, reply, connected in cases:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), StandIn)
        server.reply = reply
        threading.Thread(target=server.serve_forever, daemon=True).start()
        done, events, _, _ = run(b, base, {"scene": "Title", "seconds": "2",
                                           "boards": "http://127.0.0.1:%d" % server.server_address[1]}, 60)
        server.shutdown()
        probes = [e.get("connected") for e in events if e.get("ev") == "boardProbe"]
        results.append(done and probes[:1] == [connected])
        if not results[-1]:
            print("web: %s: the probe said %s" % (what, probes))
    b.close()
    check(all(results), "bad board replies leave the device's boards (%d of %d as expected)" % (
        sum(results), len(cases)))


def fighters(summary):
    return {f["name"]: f["position"][0] for f in (summary or {}).get("fighters", [])}


def touched_run(base, scene, strokes, seconds=6):
    """A run of scene with fingers down from about 1 s in: strokes [(id, x0, y0, dx)] as shares of the
    viewport, each finger dragged dx across and held for about 2.5 s. The fighters' x at the end."""
    w, h = 1024, 576
    b = Browser(w, h)
    b.open(base + "?" + urllib.parse.urlencode({"scene": scene, "seconds": str(seconds), "seed": "7"}),
           before=[("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})])
    started = b.wait_for("Module.frameWork && Module.frameWork.length > 50", 30)
    if strokes and started:
        at = lambda k: [(i, (x0 + dx * k) * w, y0 * h) for i, x0, y0, dx in strokes]
        b.touch("touchStart", at(0))
        for step in range(1, 51):
            b.touch("touchMove", at(min(1.0, step / 10.0)))
            time.sleep(0.05)
        b.touch("touchEnd", [])
    done = b.wait_for("document.title == 'brunthe: done'", 60)
    summary = json.loads(b.eval("document.getElementById('summary').textContent") or "null")
    b.close()
    return fighters(summary) if done else {}


def touch_steers(base):
    """Touches through the browser's own touch events, in the two-player scene (no one else moves
    there): one finger on the left half steers player one alone, then one finger a half both."""
    still = touched_run(base, "2 Player", [])
    moved = lambda pushed: {n: round(pushed[n] - still[n], 2) for n in still if n in pushed}
    one = moved(touched_run(base, "2 Player", [(1, 0.25, 0.7, 0.12)]))
    two = moved(touched_run(base, "2 Player", [(1, 0.25, 0.7, 0.12), (2, 0.75, 0.7, -0.12)]))
    print("web: 2 Player, x moved by a finger dragged right on the left half: %s; and another dragged left on "
          "the right half: %s" % (one, two))
    # (the frames follow the wall clock: on a loaded machine an untouched fighter drifts a little)
    check(one.get("Player 1", 0) > 1 and abs(one.get("Player 2", 9)) < one.get("Player 1", 0) / 4,
          "a finger on the left half steers player one")
    check(two.get("Player 1", 0) > 1 and two.get("Player 2", 0) < -1, "two fingers, one a half, steer both players")


def first_tap(base):
    """A browser that keeps a page's sound until the player touches it: the sound starts at the first
    tap's end (a touchstart alone does not count), which also fills the screen."""
    b = Browser(1024, 576, sound_before_a_gesture=False)
    b.open(base + "?scene=Title", before=[("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})])
    b.wait_for("Module.frameWork && Module.frameWork.length > 60", 30)
    state = "[Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : null, " \
            "!!document.fullscreenElement]"
    seen = [b.eval(state)]
    b.touch("touchStart", [(1, 500, 300)])
    time.sleep(0.3)
    seen.append(b.eval(state))
    b.touch("touchEnd", [])
    b.wait_for("Module.SDL2.audioContext.state == 'running' && !!document.fullscreenElement", 5)
    seen.append(b.eval(state))
    b.close()
    print("web: sound and full screen before a tap, at its start, at its end: %s" % seen)
    check(seen == [["suspended", False], ["suspended", False], ["running", True]],
          "the first tap starts the sound and fills the screen")


def promo_cached(base):
    """The promotion tiles' pictures come from the simulated phone's own server in the page, and are
    in the cache (the browser's storage) after a reload."""
    b = Browser()
    shown = []
    for _ in range(2):
        done, events, _, _ = run(b, base, {"scene": "Title", "seconds": "3"}, 60)
        shown.append(sorted(set(e.get("cached") for e in events if e.get("ev") == "promo" and e.get("action") == "show")))
    b.close()
    check(shown == [[False], [True]], "the promotion pictures are fetched in the page and cached after a reload (%s)"
          % shown)


def back_key(base):
    """The browser's back (a phone's back key) is the game's: on the title it opens the exit panel."""
    def exit_panel(back):
        b = Browser()
        b.open(base + "?scene=Title&seconds=3")
        b.wait_for("Module.frameWork && Module.frameWork.length > 60", 30)
        if back:
            b.eval("history.back()")
        done = b.wait_for("document.title == 'brunthe: done'", 60)
        summary = json.loads(b.eval("document.getElementById('summary').textContent") or "null") or {}
        presses = b.eval("Module.backPresses")
        b.close()
        shown = any("PanelExit" in e["path"] for key in ("texts", "buttons")
                    for e in (summary.get("ui") or {}).get(key, []))
        return done, shown, presses
    before, after = exit_panel(False), exit_panel(True)
    print("web: the title's exit panel without and after the browser's back (ended, shown, backs): %s, %s" % (
        before, after))
    check(before == (True, False, 0) and after == (True, True, 1), "the browser's back is the game's back key")


def extent(summary):
    """The right and lower edges of the drawn texts and buttons, in the game's pixels."""
    ui = (summary or {}).get("ui") or {}
    rects = [e["rect"] for key in ("texts", "buttons") for e in ui.get(key, []) if "rect" in e]
    return (max((r[0] + r[2] for r in rects), default=0), max((r[1] + r[3] for r in rects), default=0))


def sharp_on_a_phone(base):
    """A DPR-2 phone: the canvas's backing store is twice its CSS size and the game lays out for those
    pixels; turned to portrait mid-run, both follow."""
    canvas = "[canvas.width, canvas.height, canvas.clientWidth, canvas.clientHeight]"
    canvas = "(function(){var canvas=document.getElementById('canvas');return %s;})()" % canvas
    phone = lambda w, h: ("Emulation.setDeviceMetricsOverride",
                          {"width": w, "height": h, "deviceScaleFactor": 2, "mobile": True})
    b = Browser()
    b.open(base + "?scene=Title&seconds=3", before=[phone(800, 400)])
    b.wait_for("Module.frameWork && Module.frameWork.length > 30", 30)
    landscape = b.eval(canvas)
    done = b.wait_for("document.title == 'brunthe: done'", 60)
    right, bottom = extent(json.loads(b.eval("document.getElementById('summary').textContent") or "null"))
    b.close()
    print("web: DPR 2, 800x400 CSS: canvas %s, the title's texts and buttons reach x %.0f, y %.0f" % (
        landscape, right, bottom))
    check(done and landscape == [1600, 800, 800, 400] and 800 < right <= 1600 and bottom <= 800,
          "a DPR-2 canvas is twice its CSS size and the game lays out for it")
    b = Browser()
    b.open(base + "?scene=Title&seconds=4", before=[phone(800, 400)])
    b.wait_for("Module.frameWork && Module.frameWork.length > 60", 30)
    b.call(*phone(400, 800))
    b.wait_for("document.getElementById('canvas').height == 1600", 3)
    portrait = b.eval(canvas)
    done = b.wait_for("document.title == 'brunthe: done'", 60)
    right, bottom = extent(json.loads(b.eval("document.getElementById('summary').textContent") or "null"))
    b.close()
    print("web: turned to 400x800 CSS: canvas %s, texts and buttons reach x %.0f, y %.0f" % (portrait, right, bottom))
    check(done and portrait == [800, 1600, 400, 800] and right <= 800 and 800 < bottom <= 1600,
          "turned to portrait, the canvas and the game's layout follow")


def main():
    folder, native = sys.argv[1], sys.argv[2]
    server, base = serve(folder)
    t0 = time.time()

    # The title: the first frames drawn, then a screenshot.
    b = Browser()
    b.open(base)
    started = b.wait_for("Module.frameWork && Module.frameWork.length > 60", 30)
    boot = b.eval("Module.firstFrameMs")
    boot_loaded = b.eval("Module.firstFrameMs - Module.mainStartMs")
    colours = png_colours(b.screenshot()) if started else 0
    b.close()
    print("web: boot to the title's first frame: %.0f ms from the page's start, %.0f ms once its files are loaded"
          % (boot or -1, boot_loaded if boot_loaded is not None else -1))
    check(started and colours >= 200, "the title draws (%d colours)" % colours)

    # Bad query parameters reach the game's own flag checks: refused, the page
    # still ends its run and says so.
    b = Browser()
    bad = [{"scene": "Title", "seconds": "-1"}, {"scene": "Title", "seconds": "1", "size": "1x1"},
           {"scene": "../content/scenes", "seconds": "1"}, {"scene": "Title", "seconds": "1", "input": "[{"},
           {"scene": "Title", "seconds": "1", "seed": "x"}, {"scene": "Title", "seconds": "1", "input": "{}"}]
    refused = []
    for params in bad:
        done, _, _, figures = run(b, base, params, 30)
        refused.append(done and figures["exit"] != 0)
    b.close()
    check(all(refused), "bad query parameters are refused (%d of %d)" % (sum(refused), len(bad)))

    # Classic_1, autoplayed, START pressed; then the same profile reloads the page.
    b = Browser()
    won, coins = False, None
    for start in (1.0, 1.5, 2.0):
        # The tutorial's "never show again", then START (the mission panel's).
        script = json.dumps([{"t": 2.0 / 60, "press": "TutorialManager.NeverShowAgain"},
                             {"t": start, "press": "SkipMission"}])
        done, events, summary, _ = run(b, base, {"scene": "Classic_1", "seconds": "20", "autoplay": "1",
                                                 "input": script}, 120)
        won = done and any(e.get("ev") == "banner" and e.get("text") == "WIN!" for e in events)
        if won:
            coins = summary["CoinManager"]["coin"]
            break
    check(won, "Classic_1 won in the browser")
    if won:
        done, _, summary, _ = run(b, base, {"scene": "Title", "seconds": "1"}, 60)
        after = summary["CoinManager"]["coin"] if done else None
        check(after == coins, "the win's coins survive a reload (%s, then %s)" % (coins, after))
    b.close()

    boards_in_the_page(base, native)
    touch_steers(base)
    first_tap(base)
    back_key(base)
    promo_cached(base)
    sharp_on_a_phone(base)

    # A Sandbox fight in the page, drawn, for the frame times the browser sees.
    b = Browser()
    done, _, _, figures = run(b, base, {"scene": "Sandbox", "seconds": "10", "autoplay": "1"}, 120)
    if done:
        print("web frame ms p50/p99: %.2f/%.2f (mean %.2f, %d frames, drawn)" % (
            figures["frameMsP50"], figures["frameMsP99"], figures["frameMsMean"], figures["frames"]))
    check(done, "the Sandbox fight ran to its end")
    # The same fight headless in the page and natively (same seed and frame
    # time, so the same work): a long run less a short one, a frame's share.
    web_ms = None
    # The first run warms the browser's compiler (it optimises the code in
    # the background); each length's quickest of two runs counts.
    runs = {1: None, 61: None}
    for s in (1, 1, 61, 1, 61):
        ok, _, _, fig = run(b, base, {"scene": "Sandbox", "seconds": str(s), "autoplay": "1", "headless": "1"}, 300)
        if not ok:
            runs[s] = None
            break
        runs[s] = fig["mainMs"] if runs[s] is None else min(runs[s], fig["mainMs"])
    b.close()
    if runs[1] is not None and runs[61] is not None:
        web_ms = (runs[61] - runs[1]) / 3600
        nat = native_frame_ms(native, "Sandbox", 60)
        print("web frame ms (headless, Sandbox): %.3f; native: %.3f; web/native frame cost: %.2f" % (
            web_ms, nat, web_ms / nat if nat > 0 else 0))
    check(web_ms is not None, "the headless Sandbox fight ran in the page")
    same_arithmetic(base, native)

    server.shutdown()
    print("web-test: %.0f s; %d passed, %d failed" % (time.time() - t0, len(CHECKED) - len(FAILED), len(FAILED)))
    return 1 if FAILED else 0


if __name__ == "__main__":
    sys.exit(main())
