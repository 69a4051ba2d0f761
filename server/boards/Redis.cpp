/*
 * Keeps a pool of hiredis connections and runs commands, pipelines and scripts on them. lease
 * hands out an idle connection or opens one, and the end of the Lease puts it back, or closes it
 * if broken_ is set. Replies pass through check, which marks the connection and throws RedisDown
 * when it is lost or Redis is not ready.
 */
#include "Redis.h"

#include <hiredis/hiredis.h>

#include <cstring>

namespace boards {

namespace {

timeval toTimeval(double s) {
    timeval tv;
    tv.tv_sec = static_cast<long>(s);
    tv.tv_usec = static_cast<long>((s - static_cast<double>(tv.tv_sec)) * 1e6);
    return tv;
}

// The pointers borrow from args, which must outlive the hiredis call. Lengths go along so that
// values may hold spaces or zero bytes.
std::vector<const char*> pointers(const Args& args, std::vector<size_t>& lengths) {
    std::vector<const char*> p;
    lengths.clear();
    for (auto& a : args) {
        p.push_back(a.data());
        lengths.push_back(a.size());
    }
    return p;
}

}  // namespace

void ReplyFree::operator()(redisReply* r) const { freeReplyObject(r); }

Redis::Redis(std::string host, int port, double connectSeconds, double commandSeconds)
    : host_(std::move(host)), port_(port), connectSeconds_(connectSeconds), commandSeconds_(commandSeconds) {}

// Every Lease must have ended by now, since its destructor uses the pool.
Redis::~Redis() {
    for (auto* c : idle_) redisFree(c);
}

Redis::Lease Redis::lease() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!idle_.empty()) {
            redisContext* c = idle_.back();
            idle_.pop_back();
            return Lease(*this, c);
        }
    }
    // Connecting happens outside the lock, so a slow Redis does not hold up threads that take or
    // return idle connections.
    redisContext* c = redisConnectWithTimeout(host_.c_str(), port_, toTimeval(connectSeconds_));
    if (!c || c->err) {
        std::string why = c ? c->errstr : "out of memory";
        if (c) redisFree(c);
        throw RedisDown("redis unreachable: " + why);
    }
    redisSetTimeout(c, toTimeval(commandSeconds_));
    return Lease(*this, c);
}

void Redis::dropIdle() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto* c : idle_) redisFree(c);
    idle_.clear();
}

Redis::Lease::~Lease() {
    if (broken_) {
        redisFree(c_);
        return;
    }
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    owner_.idle_.push_back(c_);
}

Reply Redis::Lease::check(redisReply* r) {
    if (!r) {
        broken_ = true;
        throw RedisDown(std::string("redis connection lost: ") + c_->errstr);
    }
    Reply reply(r);
    // Other errors go back to the caller, because script has to see NOSCRIPT.
    if (r->type == REDIS_REPLY_ERROR &&
        (std::strncmp(r->str, "LOADING", 7) == 0 || std::strncmp(r->str, "MASTERDOWN", 10) == 0 ||
         std::strncmp(r->str, "BUSY", 4) == 0)) {
        broken_ = true;
        throw RedisDown(std::string("redis not ready: ") + r->str);
    }
    return reply;
}

Reply Redis::Lease::command(const Args& args) {
    std::vector<size_t> lengths;
    auto p = pointers(args, lengths);
    return check(static_cast<redisReply*>(redisCommandArgv(c_, static_cast<int>(p.size()), p.data(), lengths.data())));
}

std::vector<Reply> Redis::Lease::pipeline(const std::vector<Args>& commands) {
    std::vector<size_t> lengths;
    for (auto& args : commands) {
        auto p = pointers(args, lengths);
        // Appending only buffers; the first redisGetReply sends. After a refusal, earlier commands
        // may still sit in the buffer, so the connection must not be reused.
        if (redisAppendCommandArgv(c_, static_cast<int>(p.size()), p.data(), lengths.data()) != REDIS_OK) {
            broken_ = true;
            throw RedisDown("redis pipeline refused");
        }
    }
    std::vector<Reply> replies;
    replies.reserve(commands.size());
    for (size_t i = 0; i < commands.size(); ++i) {
        void* r = nullptr;
        if (redisGetReply(c_, &r) != REDIS_OK) r = nullptr;
        replies.push_back(check(static_cast<redisReply*>(r)));
    }
    return replies;
}

Reply Redis::Lease::script(const std::string& source, const std::string& sha, const Args& keys, const Args& argv) {
    Args args{"EVALSHA", sha, std::to_string(keys.size())};
    args.insert(args.end(), keys.begin(), keys.end());
    args.insert(args.end(), argv.begin(), argv.end());
    Reply r = command(args);
    // Redis forgets its scripts on a restart. NOSCRIPT means nothing ran, so EVAL repeats no work,
    // and it caches the source for the next EVALSHA.
    if (r->type == REDIS_REPLY_ERROR && std::strncmp(r->str, "NOSCRIPT", 8) == 0) {
        args[0] = "EVAL";
        args[1] = source;
        r = command(args);
    }
    return r;
}

}  // namespace boards
