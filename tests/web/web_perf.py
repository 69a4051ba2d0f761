#!/usr/bin/env python3
"""make web-test's figures of speed: the browser build in headless Chromium.

    tests/web/web_perf.py BUILD_WEB

Prints the boot to the title's first frame (the quickest of three fresh
pages), and the frame work of the endless match drawn with 16 living enemies
(--crowd 16) once the crowd is whole. Figures only: it fails when a run does
not end or the crowd never forms, never on a time."""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402
from web_test import run, serve  # noqa: E402

FAILED = []


def check(ok, what):
    print("web perf: %s: %s" % (what, "yes" if ok else "NO"))
    if not ok:
        FAILED.append(what)


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(p * len(values)))] if values else 0


def boot(base):
    """The page's start and its files loaded to the title's first frame, in ms."""
    b = Browser()
    b.open(base)
    started = b.wait_for("typeof Module.firstFrameMs == 'number'", 30)
    figures = (b.eval("Module.firstFrameMs"), b.eval("Module.firstFrameMs - Module.mainStartMs")) if started else None
    b.close()
    return figures


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help") or sys.argv[1].startswith("-"):
        usage = "usage: tests/web/web_perf.py BUILD_WEB"
        if len(sys.argv) == 2 and sys.argv[1] in ("-h", "--help"):
            print(usage)
            return 0
        print(usage, file=sys.stderr)
        return 2
    folder = sys.argv[1]
    server, base = serve(folder)
    t0 = time.time()

    boots = [boot(base) for _ in range(3)]
    check(all(boots), "the title's first frame is drawn (three fresh pages)")
    if all(boots):
        print("web boot to the title's first frame: %.0f ms from the page's start, %.0f ms once its files are loaded"
              % (min(x[0] for x in boots), min(x[1] for x in boots)))

    # The endless match drawn with 16 living enemies: the frames after the
    # crowd is whole and a second more (the last one's walk in).
    b = Browser()
    done, events, _, _ = run(b, base, {"scene": "EndlessMode", "seconds": "30", "autoplay": "1", "crowd": "16"}, 300)
    work = (b.eval("Module.frameWork") or []) if done else []
    b.close()
    whole = [e for e in events if e.get("ev") == "crowd"]
    check(done and bool(whole), "the endless match reaches 16 living enemies in the page")
    if done and whole:
        # frameWork[i] is the work of frame i + 1 (the first frame's is the boot).
        measured = work[whole[0]["frame"] + 60:]
        print("web endless16 frame ms p50/p99: %.2f/%.2f (mean %.2f, max %.2f, %d frames drawn with 16 living)" % (
            percentile(measured, 0.5), percentile(measured, 0.99), sum(measured) / max(1, len(measured)),
            max(measured or [0]), len(measured)))

    server.shutdown()
    print("web-perf: %.0f s; %d failed" % (time.time() - t0, len(FAILED)))
    return 1 if FAILED else 0


if __name__ == "__main__":
    sys.exit(main())
