/*
 * Joins two Link ends through the Server they both refer to. A link from connect belongs to no
 * room until its first sendText brings a hello; that call makes or finds the room, takes a side
 * and queues the answer. After that sendBinary appends to the side's log and pushes to the other
 * side's live link, while poll empties a link's own queue. Rooms, tokens and logs stay in the
 * Server when a link goes, so a later link can resume with the same token. The Server must outlive
 * its links, whose destructors still touch their room.
 */
#pragma once
// The board server's room relay in memory, as docs/online.md describes it:
// a hello, the room's answer, peers joining, leaving and coming back, binary
// messages relayed in order and kept for the room's life. For tests of the
// lockstep without sockets.
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Lockstep.h"

namespace memoryroom {

using brunthe::RoomLink;
using brunthe::WebSocketLink;
using brunthe::WebSocketMessage;

class Link;

struct Server {
    struct Room {
        std::string code;
        nlohmann::json setup;
        std::string builds[2], tokens[2];
        std::vector<std::string> log[2];  // each side's binary messages
        // Not owned: a link enters itself on its hello and clears its entry in leave(), so null
        // means that side is away.
        Link* live[2] = {nullptr, nullptr};
    };
    std::map<std::string, Room> rooms;
    int made = 0;
    std::uint64_t relayedBytes[2] = {0, 0};
    std::size_t largest = 0;  // the longest binary message relayed
    // Each message reaches the other side this many seconds after it was sent,
    // on the clock `clock` points at (none: at once).
    double latency = 0;
    const double* clock = nullptr;

    std::unique_ptr<RoomLink> connect(const std::string& code);
};

class Link : public RoomLink {
public:
    Link(Server& server, std::string code) : server_(server), code_(std::move(code)) {}
    ~Link() override { leave(); }

    WebSocketLink::State state() const override { return open_ ? WebSocketLink::State::Open : WebSocketLink::State::Closed; }
    std::string closeReason() const override { return reason_; }
    // Looks at the front alone, so a message not yet due holds back those behind it and order is
    // kept. It does not ask open_, so the error queued by refuse() can still be read after
    // closing. With latency 0.5, a message pushed at 2.0 comes out once the clock reads 2.5.
    bool poll(WebSocketMessage& out) override {
        if (in_.empty() || (server_.clock && *server_.clock < in_.front().at)) return false;
        out = std::move(in_.front().message);
        in_.pop_front();
        return true;
    }
    void push(bool binary, std::string data) {
        double at = server_.clock ? *server_.clock + server_.latency : 0;
        in_.push_back({{binary, std::move(data)}, at});
    }

    void sendText(std::string text) override {
        if (!open_ || side_) return;
        nlohmann::json hello = nlohmann::json::parse(text, nullptr, false);
        if (!hello.is_object() || hello.value("t", "") != "hello") return refuse("hello");
        std::string token = hello.value("token", "");
        Server::Room* room = nullptr;
        int side = 0;
        if (code_ == "new") {
            std::string code = "ROOM";
            // Both letters come from the same count, so only the second line may increment it: 0
            // gives ROOMAA, 1 ROOMAB, 26 ROOMBA.
            code += static_cast<char>('A' + server_.made / 26 % 26);
            code += static_cast<char>('A' + server_.made++ % 26);
            room = &server_.rooms[code];
            room->code = code;
            room->setup = hello.value("setup", nlohmann::json::object());
            side = 1;
        } else {
            auto it = server_.rooms.find(code_);
            if (it == server_.rooms.end()) return refuse("no_room");
            room = &it->second;
            // A known token gets its old side back. Another one takes side 2 only while no token
            // is stored there, so a third player is refused even when side 2 is away.
            side = room->tokens[0] == token ? 1 : room->tokens[1] == token || room->tokens[1].empty() ? 2 : 0;
            if (!side) return refuse("full");
        }
        const int me = side - 1, other = 1 - me;
        // Must be read before the token is stored below, or a first join would be announced as
        // "back".
        bool back = !room->tokens[me].empty();
        // The older link goes first: its leave() tells the peer "left" and empties the slot this
        // link then takes.
        if (room->live[me]) room->live[me]->drop("replaced");
        room->tokens[me] = token;
        room->builds[me] = hello.value("build", "");
        room->live[me] = this;
        room_ = room;
        side_ = side;
        nlohmann::json answer = {{"t", "room"}, {"code", room->code}, {"side", side},
                                 {"received", room->log[me].size()}};
        if (side == 2) answer["setup"] = room->setup;
        if (!room->builds[other].empty()) answer["build"] = room->builds[other];
        push(false, answer.dump());
        // The hello's count of the other side's messages already received: with 5 in the log and 3
        // here, indexes 3 and 4 are sent again, after the room answer.
        std::uint64_t have = hello.value("have", 0ull);
        for (std::size_t i = have; i < room->log[other].size(); ++i) push(true, room->log[other][i]);
        if (Link* peer = room->live[other])
            peer->push(false, nlohmann::json{{"t", "peer"}, {"state", back ? "back" : "joined"},
                                             {"build", room->builds[me]}}.dump());
    }

    void sendBinary(std::string bytes) override {
        // leave() nulls room_ but keeps side_, so on a dropped link it is the open_ test that
        // stops the null room_ being used.
        if (!open_ || !side_) return;
        const int me = side_ - 1, other = 1 - me;
        server_.relayedBytes[me] += bytes.size();
        server_.largest = std::max(server_.largest, bytes.size());
        // Logged whether or not the peer is there; an absent one gets it from the replay on its
        // next hello.
        room_->log[me].push_back(bytes);
        if (Link* peer = room_->live[other]) peer->push(true, bytes);
    }

    // The connection breaks (as a server would see it).
    void drop(const std::string& why) {
        leave();
        open_ = false;
        reason_ = why;
    }

private:
    void refuse(const std::string& reason) {
        push(false, nlohmann::json{{"t", "error"}, {"reason", reason}}.dump());
        open_ = false;
        reason_ = "closed by the server";
    }
    void leave() {
        if (!room_ || !side_) return;
        const int me = side_ - 1, other = 1 - me;
        if (room_->live[me] == this) {
            room_->live[me] = nullptr;
            if (Link* peer = room_->live[other]) peer->push(false, R"({"t": "peer", "state": "left"})");
        }
        room_ = nullptr;
    }

    Server& server_;
    std::string code_;
    struct Arriving {
        WebSocketMessage message;
        double at;
    };
    std::deque<Arriving> in_;
    bool open_ = true;
    std::string reason_;
    Server::Room* room_ = nullptr;
    int side_ = 0;
};

// Defined down here because make_unique needs Link complete.
inline std::unique_ptr<RoomLink> Server::connect(const std::string& code) { return std::make_unique<Link>(*this, code); }

}  // namespace memoryroom
