#!/usr/bin/env python3
"""make web-test: the browser build in headless Chromium on a loopback server.

    tests/web/web_test.py BUILD_WEB NATIVE_BINARY

Checks that the title draws (a screenshot with many colours), that Classic_1
autoplayed with START pressed is won in the browser, that the coins of that
win are still there after a reload (IndexedDB), and prints the frame cost in
the browser against the native build's for the same Sandbox fight."""
import functools
import http.server
import json
import os
import struct
import subprocess
import sys
import threading
import time
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402

FAILED = []


def check(ok, what):
    print("web: %s: %s" % (what, "yes" if ok else "NO"))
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
    print("web: Classic_1 won in the browser: %s" % ("yes" if won else "no"))
    if not won:
        FAILED.append("Classic_1 won")
    if won:
        done, _, summary, _ = run(b, base, {"scene": "Title", "seconds": "1"}, 60)
        after = summary["CoinManager"]["coin"] if done else None
        check(after == coins, "the win's coins survive a reload (%s, then %s)" % (coins, after))
    b.close()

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

    server.shutdown()
    print("web-test: %.0f s; %d passed, %d failed" % (time.time() - t0, 6 - len(FAILED), len(FAILED)))
    return 1 if FAILED else 0


if __name__ == "__main__":
    sys.exit(main())
