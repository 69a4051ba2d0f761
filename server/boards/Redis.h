#pragma once
// A small pool of hiredis connections to one Redis. Any failure to reach Redis
// (refused, timed out, broken mid-reply, still loading its data) is a
// RedisDown, which the server answers with 503.
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

struct redisContext;
struct redisReply;

namespace boards {

struct RedisDown : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ReplyFree {
    void operator()(redisReply* r) const;
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;
using Args = std::vector<std::string>;

class Redis {
public:
    Redis(std::string host, int port, double connectSeconds = 0.3, double commandSeconds = 2);
    ~Redis();

    // A connection for one request; back to the pool when the lease ends,
    // unless it broke.
    class Lease {
    public:
        Lease(Redis& owner, redisContext* c) : owner_(owner), c_(c) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        Reply command(const Args& args);
        std::vector<Reply> pipeline(const std::vector<Args>& commands);
        // EVALSHA, loading the script on NOSCRIPT.
        Reply script(const std::string& source, const std::string& sha, const Args& keys, const Args& argv);

    private:
        Reply check(redisReply* r);
        Redis& owner_;
        redisContext* c_;
        bool broken_ = false;
    };

    Lease lease();
    // Closes the idle connections (after a failure they are likely all stale).
    void dropIdle();

private:
    friend class Lease;
    std::string host_;
    int port_;
    double connectSeconds_, commandSeconds_;
    std::mutex mutex_;
    std::vector<redisContext*> idle_;
};

}  // namespace boards
