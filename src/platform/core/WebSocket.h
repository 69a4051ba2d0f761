#pragma once
// A WebSocket client for the online rooms: ws:// only (loopback or a local
// network; wss:// is refused with a message), one socket per link. Opening
// returns at once and the connection is made in the background; messages are
// queued both ways and read with poll() on the game's thread, so a frame
// never waits on the network. A message larger than its limit closes the link.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace brunthe {

struct WebSocketMessage {
    bool binary = false;
    std::string data;  // the text, or the binary payload's bytes
};

class WebSocketLink {
public:
    enum class State { Closed, Connecting, Open };

    WebSocketLink();
    ~WebSocketLink();  // closes the link; joins what runs it
    WebSocketLink(const WebSocketLink&) = delete;
    WebSocketLink& operator=(const WebSocketLink&) = delete;

    // url: ws://HOST:PORT/PATH. False (and error says why) when the address is
    // not one this client speaks; a failed connection shows later as Closed.
    bool open(const std::string& url, std::string& error, double connectTimeoutSeconds = 5);
    void close();

    State state() const;
    std::string closeReason() const;  // why the link is Closed ("" while it was never opened)

    void sendText(std::string text);
    void sendBinary(std::string bytes);

    // The next message that arrived, in order; false when none is waiting.
    bool poll(WebSocketMessage& out);

    std::size_t maxMessageBytes = 64 * 1024;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace brunthe
