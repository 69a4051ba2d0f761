#pragma once
// The board server's HTTP protocol on Redis (README "Board server"). Holds no
// state of its own beyond a pool of Redis connections, so any number of copies
// can serve the same Redis.
#include <string>

#include "BoardSettings.h"
#include "Redis.h"

namespace httplib {
class Server;
}

namespace boards {

class BoardServer {
public:
    BoardServer(BoardSettings settings, std::string redisHost, int redisPort);

    // Routes the protocol on server and sets its limits.
    void install(httplib::Server& server);

private:
    BoardSettings settings_;
    Redis redis_;
};

}  // namespace boards
