#pragma once
// Redis for the board server, on the server's own event loop: one connection
// per Redis node and worker thread, commands pipelined on it, replies read by
// hiredis's reply reader as they arrive. The socket is Asio's, plain or TLS
// (rediss://), so the same code serves both; hiredis formats the commands and
// parses the replies.
//
// What a caller is told of a command is one of three outcomes, and the server
// answers from it: NotSent (nothing reached Redis: refusing is safe), Replied
// (with the reply), Lost (sent, and no reply came: the outcome is unknown).
//
// A RedisRouter sends each command to the node that owns its key: the one node
// of a single Redis, or the master of the key's hash slot on a Redis Cluster,
// following MOVED and ASK and re-reading the slot map when it changes.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Secrets.h"

struct redisReply;

namespace boards {

class LogLimiter;

struct ReplyFree {
    void operator()(redisReply* r) const;
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;
using Args = std::vector<std::string>;

enum class Outcome { Replied, NotSent, Lost };
using ReplyHandler = std::function<void(Outcome, Reply)>;

struct RedisTimings {
    std::chrono::milliseconds connect{500};  // to connect, shake hands and authenticate
    std::chrono::milliseconds stall{500};    // a reply this late: send nothing more until it comes
    std::chrono::milliseconds abandon{3000}; // a reply this late: the connection is given up
};

// The hash slot of a key on a Redis Cluster (CRC16 of its {tag}, mod 16384).
unsigned keySlot(const std::string& key);

// One connection to one Redis node.
class RedisConnection : public std::enable_shared_from_this<RedisConnection> {
public:
    RedisConnection(boost::asio::io_context& io, RedisNode node, const RedisAuth& auth,
                    boost::asio::ssl::context* tls, RedisTimings timings, LogLimiter& log);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    // Queues the command. While the connection is being made the command
    // waits for it (within the connect time); a connection that is down,
    // or whose last reply is overdue, sends nothing and says NotSent at once.
    void send(const Args& args, ReplyHandler done);
    // Two commands back to back, the first's reply dropped (ASKING, then the command).
    void sendAsking(const Args& args, ReplyHandler done);

    // Connects now rather than at the first command.
    void start();
    // Connected and answering in time (or not yet tried).
    bool healthy() const;
    const RedisNode& node() const { return node_; }
    // Closes the connection and drops what waits on it without an answer.
    void close();

private:
    struct Pending {
        ReplyHandler done;
        std::chrono::steady_clock::time_point sent;
        bool dropReply = false;
    };
    struct Waiting {
        std::string formatted;
        ReplyHandler done;
        bool asking = false;
    };
    void connect();
    void onConnected();
    void ready();
    void fail(const std::string& why);
    void queue(std::string formatted, ReplyHandler done, bool asking);
    void flush();
    void readMore();
    void tick();
    void armTick();
    bool late() const;

    struct Io;
    boost::asio::io_context& io_;
    RedisNode node_;
    RedisAuth auth_;
    boost::asio::ssl::context* tls_;
    RedisTimings timings_;
    LogLimiter& log_;
    std::unique_ptr<Io> sock_;
    enum class State { Down, Connecting, Handshake, Up } state_ = State::Down;
    std::chrono::steady_clock::time_point connectStarted_, lastFailure_;
    std::deque<Waiting> waiting_;   // queued while connecting
    std::deque<Pending> pending_;   // sent, reply not yet read
    std::string out_, writing_;
    bool writeBusy_ = false, tickArmed_ = false;
    unsigned generation_ = 0;
    void* reader_ = nullptr;
    boost::asio::steady_timer tick_;
    std::vector<char> in_;
    // When any connection to this node (every worker has one) last saw a
    // reply overdue: then none of them sends, since Redis answers in order.
    std::shared_ptr<std::atomic<std::int64_t>> lateSeen_;
};

class RedisRouter {
public:
    // One node (cluster false) or a cluster's seed nodes.
    RedisRouter(boost::asio::io_context& io, std::vector<RedisNode> seeds, bool cluster, RedisAuth auth,
                boost::asio::ssl::context* tls, RedisTimings timings, LogLimiter& log);
    ~RedisRouter();

    // Sends args to the node owning key; MOVED and ASK are followed (the
    // command had not run), so the handler sees the final node's reply.
    void send(const std::string& key, Args args, ReplyHandler done);
    // EVALSHA of a script with its keys (all in one slot), loading it on NOSCRIPT.
    void script(const std::string& source, const std::string& sha, const Args& keys, const Args& argv,
                ReplyHandler done);
    // The node that owns key is reachable and answering (a cluster's map read).
    bool healthy(const std::string& key);
    bool cluster() const { return cluster_; }

private:
    struct Slot;
    std::shared_ptr<RedisConnection> nodeFor(const std::string& key);
    std::shared_ptr<RedisConnection> connection(const RedisNode& node);
    void route(std::shared_ptr<RedisConnection> c, const std::string& key, Args args, ReplyHandler done,
               int hops, bool asking);
    void refreshSlots();
    void armRefresh();
    bool readSlots(const redisReply* r);
    void wakeAwaiting();

    boost::asio::io_context& io_;
    std::vector<RedisNode> seeds_;
    bool cluster_;
    RedisAuth auth_;
    boost::asio::ssl::context* tls_;
    RedisTimings timings_;
    LogLimiter& log_;
    std::unordered_map<std::string, std::shared_ptr<RedisConnection>> nodes_;  // by "host:port"
    std::vector<std::shared_ptr<RedisConnection>> slots_;                        // 16384 on a cluster
    std::vector<std::function<void()>> awaiting_;  // commands waiting for the slot map
    bool refreshing_ = false;
    std::chrono::steady_clock::time_point lastRefresh_;
    boost::asio::steady_timer refreshTimer_;
    std::shared_ptr<bool> alive_;
};

}  // namespace boards
