#pragma once
// The board server's HTTP protocol on Redis (docs/boards-server.md). One per
// worker thread, on that thread's event loop and Redis connections; it holds
// no state of its own beyond them, so any number of copies can serve the
// same Redis.
//
// What a refusal means: a 503 is answered only when nothing of the request
// reached Redis (Redis down, still connecting, or late with an earlier reply),
// so a refused request changed nothing. A write that was sent and got no reply
// (Redis died or froze with it) is answered by closing the connection: its
// outcome is unknown, and sending it again is safe (a submit of the same score
// changes neither the best nor when it was reached).
#include <memory>
#include <string>

#include "BoardSettings.h"
#include "CreationLimiter.h"
#include "HttpServer.h"
#include "RedisLink.h"
#include "Rooms.h"

namespace boards {

class BoardServer {
public:
    // rooms: the process's rooms (shared by every worker), or null to serve none.
    BoardServer(const BoardSettings& settings, RedisRouter& redis, CreationLimiter& creations, LogLimiter& log,
                Rooms* rooms = nullptr);

    void handle(const std::shared_ptr<Exchange>& ex);

private:
    void openRoom(const std::shared_ptr<Exchange>& ex, RoomPath path, const std::string& code);
    void registerPlayer(const std::shared_ptr<Exchange>& ex);
    void tryRegister(const std::shared_ptr<Exchange>& ex, const std::string& name, int attempt);
    void submit(const std::shared_ptr<Exchange>& ex, const BoardSpec& board);
    void submitOnCluster(const std::shared_ptr<Exchange>& ex, const BoardSpec& board, const std::string& id,
                         const std::string& tokenHash, std::int64_t score);
    void top(const std::shared_ptr<Exchange>& ex, const BoardSpec& board);
    void around(const std::shared_ptr<Exchange>& ex, const BoardSpec& board, const std::string& id);
    void unavailable(const std::shared_ptr<Exchange>& ex);
    // A write script (with WAIT for replicasToWait replicas when set).
    void write(const char* source, const std::string& scriptSha, const Args& keys, const Args& argv,
               ReplyHandler done);
    void answerSubmit(const std::shared_ptr<Exchange>& ex, Outcome o, const Reply& r);

    const BoardSettings& settings_;
    RedisRouter& redis_;
    CreationLimiter& creations_;
    LogLimiter& log_;
    Rooms* rooms_;
    std::string retryAfter_;
};

}  // namespace boards
