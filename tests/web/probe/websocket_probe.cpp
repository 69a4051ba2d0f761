// The browser build's WebSocket link against web_online.py's loopback echo
// server, one step a frame as the game would poll it. The page's address
// names the server's port (?port=N) and a port that refuses (&refused=N) and
// one that never answers the handshake (&silent=N); the results go to
// <pre id="results"> as JSON lines and the title turns "probe: done".
#include <emscripten/emscripten.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "WebSocket.h"

using brunthe::WebSocketLink;
using brunthe::WebSocketMessage;

namespace {

// A parameter that is absent or empty gives 0.
EM_JS(int, probe_param, (const char* name), {
    var v = new URLSearchParams(location.search).get(UTF8ToString(name));
    return v ? parseInt(v, 10) : 0;
});

// Appending through textContent keeps characters such as < in a detail as plain text.
EM_JS(void, probe_report, (const char* line), {
    var pre = document.getElementById('results');
    pre.textContent += UTF8ToString(line) + '\n';
});

EM_JS(void, probe_done, (), { document.title = 'probe: done'; });

std::string quoted(const std::string& s) {
    std::string out = "\"";
    // The bytes must be unsigned: as a negative char, 0xe4 would print as ffffffe4 and not fit the
    // four digits.
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
        else if (c < 0x20 || c >= 0x7f) {
            // Six characters and the closing zero need seven bytes.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out + "\"";
}

void report(const std::string& name, bool ok, const std::string& detail) {
    std::string line = "{\"check\": " + quoted(name) + ", \"ok\": " + (ok ? "true" : "false") + ", \"detail\": " + quoted(detail) + "}";
    probe_report(line.c_str());
}

const char* stateName(WebSocketLink::State s) {
    return s == WebSocketLink::State::Open ? "open" : s == WebSocketLink::State::Connecting ? "connecting" : "closed";
}

// A step runs every frame until it says it is done (or its frames run out).
struct Step {
    std::string name;
    // Counts the frame that runs begin too, because the first poll follows in that same frame. At
    // 60 frames a second, 600 is ten seconds.
    int maxFrames;
    std::function<void()> begin;
    // A poll reports its own result before returning true; frame() reports only a step that ran
    // out of frames.
    std::function<bool()> poll;  // true when done
};

// One link serves all the steps, so a step starts with the state and limits the step before left
// behind. Reordering the steps can break them.
WebSocketLink* gLink = nullptr;
// Gathers the messages of the current step across its frames, as replies need not arrive together.
std::vector<WebSocketMessage> gGot;
std::vector<Step> gSteps;
std::size_t gStep = 0;
int gFrames = 0;
// False until the current step's begin has run.
bool gBegun = false;

std::string url(int port, const char* path = "/echo") { return "ws://127.0.0.1:" + std::to_string(port) + path; }

void drain() {
    WebSocketMessage m;
    while (gLink->poll(m)) gGot.push_back(m);
}

// Runs the current step: begin once, then poll on each call until it is done, with the next step
// starting on the following call.
void frame() {
    // Reached one call after the last step ended. The title changes last, when every result is
    // already on the page.
    if (gStep >= gSteps.size()) {
        delete gLink;
        gLink = nullptr;
        probe_done();
        emscripten_cancel_main_loop();
        return;
    }
    Step& s = gSteps[gStep];
    if (!gBegun) {
        gBegun = true;
        gFrames = 0;
        // Emptied before begin, since the polls compare the exact number of messages received in
        // their own step.
        gGot.clear();
        s.begin();
    }
    ++gFrames;
    if (s.poll() || gFrames >= s.maxFrames) {
        if (gFrames >= s.maxFrames) {
            std::string got;
            // Lists size and kind of each message: a five-byte text and a four-byte binary give "
            // 5t 4b".
            for (auto& m : gGot) got += " " + std::to_string(m.data.size()) + (m.binary ? "b" : "t");
            report(s.name, false, "no end after " + std::to_string(gFrames) + " frames, " + stateName(gLink->state()) +
                                      ", " + gLink->closeReason() + ", got" + got);
        }
        ++gStep;
        gBegun = false;
    }
}

}  // namespace

// Checks what can be judged at once, queues the steps that need time, then hands control to the
// browser's frame loop.
int main() {
    const int port = probe_param("port"), refused = probe_param("refused"), silent = probe_param("silent");
    gLink = new WebSocketLink();
    std::string error;

    // Addresses the link does not speak are refused at once, with why.
    const char* bad[] = {"wss://127.0.0.1:1/x", "http://127.0.0.1/x", "ws://", "ws://127.0.0.1:99999/x", "ws://a b/x"};
    // In turn: a TLS scheme, a scheme that is not WebSocket, no host, a port above 65535, and a
    // space in the host.
    for (const char* u : bad) {
        // Cleared each round, so that a text found afterwards belongs to this address.
        error.clear();
        bool opened = gLink->open(u, error);
        report(std::string("refused ") + u, !opened && !error.empty() && gLink->state() == WebSocketLink::State::Closed, error);
    }
    report("never opened: no close reason", gLink->closeReason().empty(), gLink->closeReason());

    gSteps.push_back({"messages sent before the socket opens go out once it does, in order", 600,
                      [port] {
                          std::string e;
                          // The browser connects in the background and cannot report the socket
                          // open before this function returns, so the three sends below are made
                          // while still connecting.
                          bool opened = gLink->open(url(port), e);
                          report("open returns at once, connecting", opened && gLink->state() == WebSocketLink::State::Connecting, e);
                          gLink->sendText("hello");
                          // The length is given because the first byte is zero; without it the
                          // string would end there and be empty.
                          gLink->sendBinary(std::string("\0\1\2\xff", 4));
                          gLink->sendText("\xe4\xbd\xa0\xe5\xa5\xbd");  // two Chinese characters in UTF-8
                      },
                      [] {
                          drain();
                          // Waits for the third message; the exact count is checked again below,
                          // as one drain may bring in more.
                          if (gGot.size() < 3) return false;
                          bool ok = gGot.size() == 3 && !gGot[0].binary && gGot[0].data == "hello" && gGot[1].binary &&
                                    gGot[1].data == std::string("\0\1\2\xff", 4) && !gGot[2].binary &&
                                    gGot[2].data == "\xe4\xbd\xa0\xe5\xa5\xbd" && gLink->state() == WebSocketLink::State::Open;
                          report("messages sent before the socket opens go out once it does, in order", ok,
                                 std::to_string(gGot.size()) + " back");
                          return true;
                      }});
    // Opens nothing itself: it uses the connection the step before left open.
    gSteps.push_back({"a message over the limit closes the link", 600,
                      [] {
                          gLink->maxMessageBytes = 1000;
                          gLink->sendText("small");
                          gLink->sendText("big 2000");  // the server answers with 2000 bytes
                      },
                      [] {
                          // Drained before the state is looked at, so "small" is kept whichever
                          // frame the link closes in.
                          drain();
                          if (gLink->state() != WebSocketLink::State::Closed) return false;
                          bool ok = gGot.size() == 1 && gGot[0].data == "small" &&
                                    gLink->closeReason().find("larger than 1000 bytes") != std::string::npos;
                          report("a message over the limit closes the link", ok, gLink->closeReason());
                          // Put back because the later steps use the same link.
                          gLink->maxMessageBytes = 64 * 1024;
                          return true;
                      }});
    gSteps.push_back({"sending over the limit closes the link", 600,
                      [port] {
                          std::string e;
                          gLink->open(url(port), e);
                          gLink->maxMessageBytes = 100;
                          // One byte over the limit of 100. The poll judges in this same frame and
                          // does not wait, so the link has to be closed by the time the send
                          // returns.
                          gLink->sendBinary(std::string(101, 'x'));
                      },
                      [] {
                          bool ok = gLink->state() == WebSocketLink::State::Closed &&
                                    gLink->closeReason().find("larger than 100 bytes") != std::string::npos;
                          report("sending over the limit closes the link", ok, gLink->closeReason());
                          gLink->maxMessageBytes = 64 * 1024;
                          return true;
                      }});
    gSteps.push_back({"the server's close is read after what it sent before", 600,
                      [port] {
                          std::string e;
                          gLink->open(url(port), e);
                          gLink->sendText("close 4000 bye");
                      },
                      [] {
                          if (gLink->state() != WebSocketLink::State::Closed) return false;
                          // Read only once the link is closed, which shows that a message received
                          // before the close can still be fetched after it.
                          drain();
                          // The reason has to carry both the server's code and its text.
                          bool ok = gGot.size() == 1 && gGot[0].data == "closing" &&
                                    gLink->closeReason().find("4000") != std::string::npos &&
                                    gLink->closeReason().find("bye") != std::string::npos;
                          report("the server's close is read after what it sent before", ok, gLink->closeReason());
                          return true;
                      }});
    gSteps.push_back({"a port that refuses: closed, could not connect", 600,
                      [refused] {
                          std::string e;
                          gLink->open(url(refused), e);
                      },
                      [] {
                          // A refusal is not known when open returns, so this waits for the state
                          // to change.
                          if (gLink->state() != WebSocketLink::State::Closed) return false;
                          report("a port that refuses: closed, could not connect",
                                 gLink->closeReason().find("could not connect") != std::string::npos, gLink->closeReason());
                          return true;
                      }});
    gSteps.push_back({"a server that never answers: closed at the connect timeout", 600,
                      [silent] {
                          std::string e;
                          // The last argument is the connect timeout in seconds, matched by
                          // "within 1 s" below.
                          gLink->open(url(silent), e, 1);
                      },
                      [] {
                          if (gLink->state() != WebSocketLink::State::Closed) return false;
                          // One second is about 60 frames at 60 a second; asking for more than 20
                          // rules out a link that closed at once for another reason.
                          report("a server that never answers: closed at the connect timeout",
                                 gLink->closeReason().find("within 1 s") != std::string::npos && gFrames > 20,
                                 gLink->closeReason() + " after " + std::to_string(gFrames) + " frames");
                          return true;
                      }});
    gSteps.push_back({"a close of our own: closed by this side, nothing more arrives", 120,
                      [port] {
                          std::string e;
                          gLink->open(url(port), e);
                          gLink->sendText("late");
                          // Closed in the same frame as the open and the send, before the
                          // connection can be up.
                          gLink->close();
                      },
                      [] {
                          drain();
                          // Keeps draining for 60 frames, about a second, to give a stray echo
                          // time to show up. This must stay below the step's limit of 120.
                          if (gFrames < 60) return false;
                          report("a close of our own: closed by this side, nothing more arrives",
                                 gGot.empty() && gLink->state() == WebSocketLink::State::Closed &&
                                     gLink->closeReason() == "closed by this side",
                                 gLink->closeReason());
                          return true;
                      }});
    // With 0 the browser's own frame rate sets the pace, and with false this call returns. The
    // loop therefore outlives main, which is why the steps are globals and their functions capture
    // the ports by value.
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
