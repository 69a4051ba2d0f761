#pragma once
// A room link whose other side is the caller: it is always open, what is sent
// goes nowhere, and what arrives is whatever the caller queues, in order.
#include <deque>
#include <string>

#include "Lockstep.h"

namespace brunthe::test {

class ScriptedLink : public RoomLink {
public:
    std::deque<WebSocketMessage> queue;
    WebSocketLink::State state() const override { return WebSocketLink::State::Open; }
    std::string closeReason() const override { return ""; }
    void sendText(std::string) override {}
    void sendBinary(std::string) override {}
    bool poll(WebSocketMessage& out) override {
        if (queue.empty()) return false;
        out = std::move(queue.front());
        queue.pop_front();
        return true;
    }
};

}  // namespace brunthe::test
