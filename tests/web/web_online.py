#!/usr/bin/env python3
"""make web-test, the online part: the browser build's WebSocket link in headless
Chromium against a loopback echo server.

    tests/web/web_online.py BUILD_WEB

Builds tests/web/probe/websocket_probe.cpp with the page's own platform library
(BUILD_WEB/libplatform_core.a) into a small page of its own, serves it, and
checks what the probe reports: messages queued before the socket opens go out
in order, text and binary come back as they were, a message over the limit
closes the link both ways, the server's close and its reason, a refused port,
a server that never answers the handshake, a close of our own, and addresses
the link does not speak."""
import base64
import functools
import hashlib
import http.server
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


def send_frame(conn, opcode, payload):
    head = bytes([0x80 | opcode])
    n = len(payload)
    if n < 126:
        head += bytes([n])
    elif n < 65536:
        head += bytes([126]) + struct.pack(">H", n)
    else:
        head += bytes([127]) + struct.pack(">Q", n)
    conn.sendall(head + payload)


def read_frame(conn):
    b0, b1 = read_exact(conn, 2)
    opcode, n = b0 & 0x0F, b1 & 0x7F
    if n == 126:
        n = struct.unpack(">H", read_exact(conn, 2))[0]
    elif n == 127:
        n = struct.unpack(">Q", read_exact(conn, 8))[0]
    mask = read_exact(conn, 4) if b1 & 0x80 else b"\0\0\0\0"
    payload = bytes(c ^ mask[i % 4] for i, c in enumerate(read_exact(conn, n)))
    return opcode, payload


def echo(conn):
    """One client: the handshake, then every message back as it came, except
    "big N" (N bytes back), "close CODE REASON" ("closing", then a close)."""
    try:
        request = b""
        while b"\r\n\r\n" not in request:
            chunk = conn.recv(4096)
            if not chunk:
                return
            request += chunk
        key = [line.split(b":", 1)[1].strip() for line in request.split(b"\r\n")
               if line.lower().startswith(b"sec-websocket-key:")][0]
        accept = base64.b64encode(hashlib.sha1(key + GUID).digest())
        conn.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n")
        while True:
            opcode, payload = read_frame(conn)
            if opcode == 8:
                send_frame(conn, 8, payload[:2])
                return
            if opcode == 9:
                send_frame(conn, 10, payload)
                continue
            if opcode == 1 and payload.startswith(b"big "):
                send_frame(conn, 2, b"x" * int(payload[4:]))
            elif opcode == 1 and payload.startswith(b"close "):
                _, code, reason = payload.split(b" ", 2)
                send_frame(conn, 1, b"closing")
                send_frame(conn, 8, struct.pack(">H", int(code)) + reason)
                read_frame(conn)
                return
            else:
                send_frame(conn, opcode, payload)
    except (ConnectionError, OSError, IndexError, ValueError):
        pass
    finally:
        conn.close()


def listen(handler):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(8)

    def loop():
        while True:
            try:
                conn, _ = s.accept()
            except OSError:
                return
            threading.Thread(target=handler, args=(conn,), daemon=True).start()
    threading.Thread(target=loop, daemon=True).start()
    return s


def silent(conn):
    """Takes the connection and never answers the handshake."""
    time.sleep(10)
    conn.close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})

    def log_message(self, *args):
        pass


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(sys.argv) == 2 else 2
    build = sys.argv[1]
    lib = os.path.join(build, "libplatform_core.a")
    if not os.path.exists(lib):
        print("web-online: no %s: make web first" % lib, file=sys.stderr)
        return 2
    page = tempfile.mkdtemp(prefix="brunthe-web-online-")
    with open(os.path.join(page, "index.html"), "w") as f:
        f.write('<!doctype html><title>probe</title><pre id="results"></pre><script src="probe.js"></script>\n')
    t0 = time.time()
    subprocess.run(["em++", "-std=c++20", "-O1", "-I", os.path.join(SOURCE, "src", "platform", "core"),
                    os.path.join(HERE, "probe", "websocket_probe.cpp"), lib, "-lwebsocket.js", "-sENVIRONMENT=web",
                    "-o", os.path.join(page, "probe.js")], check=True)
    print("web-online: the probe built in %.0f s" % (time.time() - t0))

    echo_server, silent_server = listen(echo), listen(silent)
    closed = socket.socket()
    closed.bind(("127.0.0.1", 0))  # bound, never listening: a connection is refused
    http_server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=page))
    threading.Thread(target=http_server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/index.html?port=%d&refused=%d&silent=%d" % (
        http_server.server_address[1], echo_server.getsockname()[1], closed.getsockname()[1],
        silent_server.getsockname()[1])

    b = Browser()
    b.open(url)
    done = b.wait_for("document.title == 'probe: done'", 60)
    lines = (b.eval("document.getElementById('results').textContent") or "").splitlines()
    b.close()
    http_server.shutdown()
    for s in (echo_server, silent_server, closed):
        s.close()

    results = [json.loads(line) for line in lines if line.strip()]
    failed = [r for r in results if not r["ok"]]
    for r in results:
        print("web-online: %s: %s (%s)" % (r["check"], "yes" if r["ok"] else "NO", r["detail"]))
    if not done:
        print("web-online: the probe did not finish")
    print("web-online: %d passed, %d failed" % (len(results) - len(failed), len(failed) + (0 if done else 1)))
    return 0 if done and not failed and results else 1


if __name__ == "__main__":
    sys.exit(main())
