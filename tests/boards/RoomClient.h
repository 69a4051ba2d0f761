#pragma once
// A small WebSocket client for the room tests and the relay bench: Beast on an
// event loop of its own that runs only inside its calls, so every wait is
// bounded, and a client nobody calls answers no pings (a dead peer).
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <deque>
#include <memory>
#include <string>

namespace roomclient {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

struct Message {
    bool binary = false;
    std::string data;
};

class RoomClient {
public:
    RoomClient() = default;
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    // Connects to 127.0.0.1:port and upgrades on path (e.g. "/v1/rooms/new").
    // False when it could not: status() is then the HTTP status of a refused upgrade (0 for none).
    bool connect(int port, const std::string& path, double seconds = 3) {
        boost::system::error_code ec;
        asio::ip::tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
        beast::get_lowest_layer(ws_).connect(ep, ec);
        if (ec) return false;
        beast::get_lowest_layer(ws_).set_option(asio::ip::tcp::no_delay(true), ec);
        auto done = std::make_shared<Done>();
        ws_.async_handshake(response_, "127.0.0.1:" + std::to_string(port), path,
                            [done](boost::system::error_code e) { done->finish(e); });
        if (!runUntil([&] { return done->done; }, seconds) || done->error) return false;
        open_ = true;
        readNext();
        return true;
    }
    int status() const { return static_cast<int>(response_.result_int()); }

    bool sendText(const std::string& text, double seconds = 3) { return write(false, text, seconds); }
    bool sendBinary(const std::string& bytes, double seconds = 3) { return write(true, bytes, seconds); }

    // The next message within the time; false when none came (or the socket closed).
    bool read(Message& out, double seconds = 3) {
        runUntil([&] { return !inbox_.empty() || !open_; }, seconds);
        if (inbox_.empty()) return false;
        out = std::move(inbox_.front());
        inbox_.pop_front();
        return true;
    }
    // The next text message, or "" (a binary one in between is an error the caller sees as "").
    std::string readText(double seconds = 3) {
        Message m;
        return read(m, seconds) && !m.binary ? m.data : std::string();
    }
    // The server closed the socket within the time, with no message left unread.
    bool closedByServer(double seconds = 3) {
        runUntil([&] { return !open_; }, seconds);
        return !open_ && inbox_.empty();
    }
    // How the server closed it (websocket close code; 0 while open or with none).
    int closeCode() const { return static_cast<int>(ws_.reason().code); }

    // Runs the loop for a while (answers pings, takes messages in).
    void pump(double seconds) {
        runUntil([] { return false; }, seconds);
    }
    // Closes the TCP connection at once, without a close handshake.
    void drop() {
        boost::system::error_code ec;
        beast::get_lowest_layer(ws_).close(ec);
        open_ = false;
        pump(0.01);
    }
    void close(double seconds = 3) {
        if (!open_) return;
        auto done = std::make_shared<Done>();
        ws_.async_close(websocket::close_code::normal, [done](boost::system::error_code e) { done->finish(e); });
        runUntil([&] { return done->done && !open_; }, seconds);
    }
    bool open() const { return open_; }

private:
    struct Done {
        bool done = false;
        boost::system::error_code error;
        std::string bytes;
        void finish(boost::system::error_code e) {
            error = e;
            done = true;
        }
    };

    template <class Until>
    bool runUntil(Until done, double seconds) {
        auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
        while (!done()) {
            auto left = end - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) return false;
            io_.restart();
            io_.run_one_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(20)));
        }
        return true;
    }

    bool write(bool binary, const std::string& data, double seconds) {
        if (!open_) return false;
        // The bytes and the outcome outlive a wait that gives up.
        auto done = std::make_shared<Done>();
        done->bytes = data;
        ws_.binary(binary);
        ws_.async_write(asio::buffer(done->bytes),
                        [done](boost::system::error_code e, std::size_t) { done->finish(e); });
        return runUntil([&] { return done->done; }, seconds) && !done->error;
    }

    void readNext() {
        ws_.async_read(buffer_, [this](boost::system::error_code e, std::size_t) {
            if (e) {
                open_ = false;
                return;
            }
            inbox_.push_back({ws_.got_binary(), beast::buffers_to_string(buffer_.data())});
            buffer_.consume(buffer_.size());
            readNext();
        });
    }

    asio::io_context io_;
    websocket::stream<asio::ip::tcp::socket> ws_{io_};
    websocket::response_type response_;
    beast::flat_buffer buffer_;
    std::deque<Message> inbox_;
    bool open_ = false;
};

}  // namespace roomclient
