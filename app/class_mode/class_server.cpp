// The class server on Boost.Beast over Asio: one io_context run by one thread of the server's
// own, so every connection, the room and its pupils are touched by that thread only; the game's
// thread reaches them through two doors, a locked queue of events it takes each frame and
// asio::post for what it sends.
//
// [connections]  accept, the cap, the join deadline, HTTP: the page's files and the upgrade
// [websocket]    reading under the limits, writing in order, closing once
// [room]         joins: room code and its guesses, names, tokens, the pupil cap
// [server]       listening addresses, the thread, ClassLink

#include "app/class_mode/class_server.hpp"

#include "app/class_mode/class_message.hpp"
#include "app/class_mode/class_page.hpp"
#include "app/class_mode/class_server_limits.hpp"

// Boost 1.74's Asio uses std::exchange without including <utility> under C++20.
#include <utility>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/random.h>

#include <cerrno>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

namespace class_mode {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kRequestHeaderBytes = 8 * 1024; // a phone's GET is well under 1 KiB
// Connections the kernel may hold ready before the server thread accepts them; the cap on open
// ones is applied later, in opened().
constexpr int kListenBacklog = 512;
constexpr auto kCloseGrace = std::chrono::seconds(2); // a closing handshake that stalls is cut
constexpr int kMaxPupilsAtMost = 500;
constexpr std::size_t kGuessAddressesKept = 4096; // addresses whose wrong guesses are remembered

class Server;

// [connections] ---------------------------------------------------------------------------------

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Server& server, tcp::socket socket, std::uint64_t id);
    // Needs the connection to be owned by a shared_ptr already, because the handlers it starts
    // hold shared_from_this().
    void start();
    /// Cuts the connection at once (stop, eviction, deadlines).
    void cut();
    /// Closes the WebSocket with `code` once what is queued is written.
    void close(websocket::close_code code, std::string reason);
    // Messages leave in the order they are queued. One queued before the upgrade, after close() or
    // after a cut is dropped silently.
    void queue(std::shared_ptr<const std::string> message);

    std::uint64_t id() const { return id_; }
    // 0 means not joined: before a join, after close(), or once another connection has taken the
    // pupil over.
    PupilId pupil() const { return pupil_; }
    void set_pupil(PupilId pupil) { pupil_ = pupil; }
    const asio::ip::address& peer() const { return peer_; }

private:
    void read_request();
    void on_request();
    bool origin_is_ours(const http::request<http::empty_body>& request) const;
    void respond(http::status status, std::string_view content_type, std::string_view body, bool keep_alive);
    void upgrade(http::request<http::empty_body> request);
    void read_message();
    void on_message(std::size_t bytes);
    bool within_rate();
    void write_next();
    void finish_close();
    void on_gone();

    Server& server_;
    std::uint64_t id_;
    asio::ip::address peer_;
    std::string own_host_; // "127.0.0.1:8765", "[fc00::1]:8765": what Host and Origin must name
    // Between handlers exactly one of http_ and ws_ is engaged: upgrade() moves the TCP stream
    // from the first into the second.
    std::optional<beast::tcp_stream> http_;
    std::optional<websocket::stream<beast::tcp_stream>> ws_;
    beast::flat_buffer buffer_;
    // A Beast parser reads one message only, so read_request() builds a new one for each request
    // on a kept-alive connection.
    std::optional<http::request_parser<http::empty_body>> parser_;
    // One timer with two uses in turn: the time allowed for joining, then the grace for the
    // closing handshake. Setting it anew cancels the earlier wait, whose handler then sees an
    // error and does nothing.
    asio::steady_timer deadline_;
    std::deque<std::shared_ptr<const std::string>> outgoing_;
    // Bytes of every message in outgoing_, the one being written included; write_next() subtracts
    // a message only when its write is done.
    std::size_t queued_bytes_ = 0;
    // Beast allows one outstanding write per WebSocket, so this holds back the next until the
    // handler of the last has run.
    bool writing_ = false;
    // Set by close() and not cleared: from then on messages read are discarded and messages queued
    // are dropped.
    bool closing_ = false;
    bool gone_ = false;
    // Held from close() until outgoing_ has drained, when finish_close() takes it.
    std::optional<websocket::close_reason> close_after_writes_;
    PupilId pupil_ = 0;
    Clock::time_point window_start_{};
    int messages_in_window_ = 0;
};

// [room] ----------------------------------------------------------------------------------------

struct Pupil {
    PupilId id = 0;
    std::string name;
    std::string token;
    // Weak, because a pupil outlasts their connections: the record stays after a phone drops, so
    // its token can bring the same id and name back.
    std::weak_ptr<Connection> live;
};

struct Guesses {
    // Oldest first, so those outside the window are dropped from the front; emptied when a lockout
    // begins.
    std::deque<Clock::time_point> wrong;
    Clock::time_point locked_until{};
};

// Each random byte gives two digits, high half first: 0xA3 becomes "a3". On failure it returns an
// empty string and sets `error`, so callers must test for empty before using the token.
std::string hex_token(std::string& error) {
    unsigned char bits[kTokenHexDigits / 2];
    std::size_t got = 0;
    while (got < sizeof bits) {
        // getrandom may be interrupted or hand over fewer bytes than asked, so the loop goes on
        // from `got` until the array is full.
        const ssize_t n = getrandom(bits + got, sizeof bits - got, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = "getrandom failed";
            return {};
        }
        got += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char b : bits) {
        token += kHex[b >> 4];
        token += kHex[b & 0xF];
    }
    return token;
}

// The reason goes through json_string, which has to supply the quotes as well as the escaping,
// since none are written around it here.
std::shared_ptr<const std::string> refused(std::string_view reason) {
    return std::make_shared<const std::string>("{\"type\":\"refused\",\"reason\":" + json_string(reason) + "}");
}

// [server] --------------------------------------------------------------------------------------

class Server final : public ClassServer {
public:
    Server(const ClassServerOptions& options, const ServerLimits& limits) : options_(options), limits_(limits) {
        // Without a configured cap there is room for two connections per pupil and 64 more: a
        // class of 30 gets 2 * 30 + 64 = 124.
        if (limits_.open_connections <= 0) {
            limits_.open_connections = 2 * options_.max_pupils + 64;
        }
    }
    // The thread must be joined before the members it uses are destroyed, and destroying a
    // joinable std::thread would end the program.
    ~Server() override { stop(); }

    bool listen(const std::vector<asio::ip::address>& addresses, std::string& error);
    // Call it after listen(): the pending accepts are what keeps io_.run() from returning at once
    // for lack of work.
    void run() {
        thread_ = std::thread([this] { io_.run(); });
    }

    std::vector<ClassEvent> take_events() override {
        std::lock_guard lock(events_mutex_);
        std::vector<ClassEvent> out;
        // Swapping empties the queue under the lock without copying events, so the server thread
        // is held up only briefly.
        out.swap(events_);
        return out;
    }
    // Returns before anything is sent. An id out of range, or a pupil with no live connection,
    // makes the posted handler do nothing; the message is not kept for a later return.
    void send(PupilId pupil, std::string message) override {
        auto shared = std::make_shared<const std::string>(std::move(message));
        asio::post(io_, [this, pupil, shared] {
            if (pupil >= 1 && pupil <= pupils_.size()) {
                if (auto live = pupils_[pupil - 1].live.lock()) {
                    live->queue(shared);
                }
            }
        });
    }
    void send_all(std::string message) override {
        // One immutable string is shared by the queues of all the pupils, so a message to the
        // whole class is stored once.
        auto shared = std::make_shared<const std::string>(std::move(message));
        asio::post(io_, [this, shared] {
            // queue() may cut a slow phone, and that resets the pupil's `live` through gone() and
            // left(), but it does not add or remove pupils, so this loop stays valid.
            for (const Pupil& pupil : pupils_) {
                if (auto live = pupil.live.lock()) {
                    live->queue(shared);
                }
            }
        });
    }
    // Readable from the game's thread without a lock because listen() fills the list before the
    // thread starts and nothing changes it afterwards.
    std::vector<std::string> addresses() const override { return addresses_; }
    void stop() override {
        // Covers a second stop() and a server whose listen() failed before run(): in both there is
        // no thread to join.
        if (!thread_.joinable()) {
            return;
        }
        // Acceptors and connections belong to the server thread, so closing them is posted there
        // instead of being done by the caller.
        asio::post(io_, [this] {
            for (auto& acceptor : acceptors_) {
                beast::error_code ignored;
                acceptor.close(ignored);
            }
            // A copy, because cut() ends in gone(), which erases from connections_ and would
            // invalidate the iterator of a loop over the map itself.
            const auto open = connections_;
            for (const auto& [id, weak] : open) {
                if (auto connection = weak.lock()) {
                    connection->cut();
                }
            }
            // Handlers still waiting are abandoned here, which lets run() return and the join
            // below finish. The PupilLeft events pushed by the cuts stay in the queue for
            // take_events().
            io_.stop();
        });
        thread_.join();
    }

    const ServerLimits& limits() const { return limits_; }
    // Limits may bring their own clock. The message rate and the room-code lockout follow it; the
    // join, idle and close timers run on Asio's and Beast's own time.
    Clock::time_point now() const { return limits_.now ? limits_.now() : Clock::now(); }
    asio::io_context& io() { return io_; }

    void opened(const std::shared_ptr<Connection>& connection);
    void gone(const Connection& connection);
    /// The pupil of `connection` has left (its connection is closing or gone), unless another
    /// connection of theirs has taken over.
    void left(const Connection& connection);
    /// A join from `connection`; returns the reply, and whether the connection stays.
    std::shared_ptr<const std::string> join(const std::shared_ptr<Connection>& connection, const JoinMessage& join,
                                            bool& stays);
    void answer(PupilId pupil, const AnswerMessage& answer) { push(PupilAnswer{pupil, answer.question, answer.key}); }

private:
    void accept(tcp::acceptor& acceptor);
    void push(ClassEvent event) {
        // The game's thread may be taking events at this moment; the lock covers only the push.
        std::lock_guard lock(events_mutex_);
        events_.push_back(std::move(event));
    }
    bool guesses_locked(const asio::ip::address& peer, Clock::time_point now);
    void wrong_guess(const asio::ip::address& peer, Clock::time_point now);
    std::string unique_name(const std::string& clean);

    ClassServerOptions options_;
    ServerLimits limits_;
    // The hint of 1 tells Asio that a single thread runs this context. It is declared before the
    // acceptors so that it is destroyed after them, as they refer to it.
    asio::io_context io_{1};
    // Must not grow or move once accept() has been called, because each pending accept holds a
    // reference to its element.
    std::vector<tcp::acceptor> acceptors_;
    std::vector<std::string> addresses_;
    std::thread thread_;

    // The server thread's own.
    std::uint64_t next_connection_ = 1;
    // Ids only rise, so map order is order of arrival. The pointers are weak: a connection is kept
    // alive by the handlers of its own pending operations and ends when the last of them has run.
    std::map<std::uint64_t, std::weak_ptr<Connection>> connections_; // oldest first
    // Pupils are appended and not removed, so an id stays a valid index for the server's whole
    // life.
    std::vector<Pupil> pupils_;                                      // PupilId - 1
    std::unordered_map<std::string, PupilId> tokens_;
    std::set<std::string> name_keys_;
    std::map<asio::ip::address, Guesses> guesses_;

    std::mutex events_mutex_;
    std::vector<ClassEvent> events_;
};

// [connections] ---------------------------------------------------------------------------------

std::string host_of(const tcp::endpoint& endpoint) {
    const auto address = endpoint.address();
    std::string text = address.to_string();
    if (address.is_v6()) {
        text = "[" + text + "]";
    }
    return text + ":" + std::to_string(endpoint.port());
}

Connection::Connection(Server& server, tcp::socket socket, std::uint64_t id)
    : server_(server), id_(id), deadline_(server.io()) {
    beast::error_code ec;
    socket.set_option(tcp::no_delay(true), ec); // a tap's answer is one small frame: send it now
    // The addresses must be read before the socket is moved into http_. If the peer has already
    // gone, the calls set `ec` instead of throwing, and the first read then fails.
    peer_ = socket.remote_endpoint(ec).address();
    own_host_ = host_of(socket.local_endpoint(ec));
    http_.emplace(std::move(socket));
}

void Connection::start() {
    // The time runs from accept to a successful join and is not renewed by HTTP requests, so a
    // connection that only fetches the page is cut when it ends.
    deadline_.expires_after(server_.limits().join_time);
    deadline_.async_wait([self = shared_from_this()](beast::error_code ec) {
        // The pupil is checked too, since a timer that has already expired can have its handler
        // waiting to run when a join cancels it.
        if (!ec && self->pupil_ == 0) {
            self->cut();
        }
    });
    read_request();
}

// May be called repeatedly and from any state: closing the socket makes pending operations fail,
// their handlers call cut() again, and gone_ keeps the server from being told twice.
void Connection::cut() {
    beast::error_code ignored;
    if (ws_) {
        beast::get_lowest_layer(*ws_).socket().close(ignored);
    } else if (http_) {
        http_->socket().close(ignored);
    }
    deadline_.cancel();
    on_gone();
}

void Connection::on_gone() {
    if (gone_) {
        return;
    }
    gone_ = true;
    // Takes the connection off the server's list and reports the pupil's leaving if it still has
    // one.
    server_.gone(*this);
}

void Connection::read_request() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kRequestHeaderBytes));
    // No body is accepted: a request that carries one fails the read, like one with too long a
    // header, and is cut without a reply.
    parser_->body_limit(0);
    http::async_read(*http_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) {
            self->cut();
            return;
        }
        self->on_request();
    });
}

std::string_view std_view(beast::string_view text) { return {text.data(), text.size()}; }
bool same_text(std::string_view a, std::string_view b) { return beast::iequals({a.data(), a.size()}, {b.data(), b.size()}); }

bool Connection::origin_is_ours(const http::request<http::empty_body>& request) const {
    const std::string_view host = std_view(request[http::field::host]);
    const std::string_view origin = std_view(request[http::field::origin]);
    std::string expected = own_host_;
    // The last colon is the one before the port, even in IPv6: "[fc00::1]:80" becomes "[fc00::1]".
    std::string without_port = own_host_.substr(0, own_host_.rfind(':'));
    // Browsers leave out the default port of http, so on port 80 the address alone must match too.
    const bool port80 = own_host_.ends_with(":80");
    const auto same = [&](std::string_view seen) {
        return same_text(seen, expected) || (port80 && same_text(seen, without_port));
    };
    if (!same(host)) {
        return false;
    }
    constexpr std::string_view kScheme = "http://";
    // The size test comes first, so a missing Origin, which reads as empty, or a bare scheme is
    // refused.
    return origin.size() > kScheme.size() && same_text(origin.substr(0, kScheme.size()), kScheme) &&
           same(origin.substr(kScheme.size()));
}

void Connection::on_request() {
    auto request = parser_->release();
    const bool keep_alive = request.keep_alive();
    // A view into `request`, so it must not be used once the request has been moved into
    // upgrade().
    std::string_view target = std_view(request.target());
    // Drops the query: "/index.html?x=1" is looked up as "/index.html". Without a '?', find gives
    // npos and the whole target stays.
    target = target.substr(0, target.find('?'));
    if (request.method() != http::verb::get) {
        respond(http::status::method_not_allowed, "text/plain; charset=utf-8", "Only GET is served here.\n", false);
        return;
    }
    if (target == "/ws") {
        if (!websocket::is_upgrade(request)) {
            respond(http::status::bad_request, "text/plain; charset=utf-8", "This is the class's WebSocket.\n", false);
        } else if (!origin_is_ours(request)) {
            respond(http::status::forbidden, "text/plain; charset=utf-8", "Only the class's own page may join.\n",
                    false);
        } else {
            upgrade(std::move(request));
        }
        return;
    }
    if (target == "/") {
        target = "/index.html";
    }
    // The target is only compared with the names in this list and is not turned into a path on
    // disk.
    for (const PageFile& file : class_page_files()) {
        if (file.path == target) {
            respond(http::status::ok, file.content_type, file.body, keep_alive);
            return;
        }
    }
    respond(http::status::not_found, "text/plain; charset=utf-8", "Not here.\n", keep_alive);
}

void Connection::respond(http::status status, std::string_view content_type, std::string_view body, bool keep_alive) {
    // async_write keeps a reference to the response, so the handler below shares its ownership
    // until the write has ended.
    auto response = std::make_shared<http::response<http::span_body<const char>>>(status, 11);
    response->set(http::field::server, "quillon");
    response->set(http::field::content_type, beast::string_view(content_type.data(), content_type.size()));
    response->set(http::field::cache_control, "no-cache");
    response->set("X-Content-Type-Options", "nosniff");
    response->set("X-Frame-Options", "DENY");
    response->set("Referrer-Policy", "no-referrer");
    // A span does not copy: the caller's text must stay valid until the write completes, as string
    // literals do.
    response->body() = boost::beast::span<const char>(body.data(), body.size());
    response->keep_alive(keep_alive);
    // Works out Content-Length from the body, so it has to come after the body is set.
    response->prepare_payload();
    http::async_write(*http_, *response,
                      [self = shared_from_this(), response, keep_alive](beast::error_code ec, std::size_t) {
                          if (ec || !keep_alive) {
                              beast::error_code ignored;
                              self->http_->socket().shutdown(tcp::socket::shutdown_send, ignored);
                              self->cut();
                              return;
                          }
                          // The next request is read only after this reply is written, so replies
                          // cannot overlap or change order.
                          self->read_request();
                      });
}

void Connection::upgrade(http::request<http::empty_body> request) {
    // The WebSocket stream has timeouts of its own, set below; the TCP stream's timer must be off
    // or the two would interfere.
    http_->expires_never();
    ws_.emplace(std::move(*http_));
    http_.reset();
    // A longer message fails the read, and read_message() then cuts the connection.
    ws_->read_message_max(server_.limits().message_bytes);
    // Each outgoing message goes as one frame instead of being split to the size of the write
    // buffer.
    ws_->auto_fragment(false);
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = server_.limits().join_time;
    timeout.idle_timeout = server_.limits().idle_time;
    timeout.keep_alive_pings = false; // the phone pings; silence for idle_time closes
    ws_->set_option(timeout);
    ws_->set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(http::field::server, "quillon"); }));
    ws_->async_accept(request, [self = shared_from_this()](beast::error_code ec) {
        if (ec) {
            self->cut();
            return;
        }
        // The rate window opens with the WebSocket, on the server's clock, not when the TCP
        // connection was accepted.
        self->window_start_ = self->server_.now();
        self->read_message();
    });
}

// [websocket] -----------------------------------------------------------------------------------

void Connection::read_message() {
    ws_->async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
        if (ec) {
            // Too long, a bad frame, idle, or gone: Beast has failed the connection already.
            self->cut();
            return;
        }
        self->on_message(bytes);
    });
}

// Counts in windows of at least a second, and each call counts one message, so call it once per
// message. With a limit of 10, the eleventh message 0.8 s into a window gives 11 <= 10 and fails;
// one at 1.2 s instead opens a new window with a count of 1.
bool Connection::within_rate() {
    const auto now = server_.now();
    if (now - window_start_ >= std::chrono::seconds(1)) {
        window_start_ = now;
        messages_in_window_ = 0;
    }
    return ++messages_in_window_ <= server_.limits().messages_per_second;
}

void Connection::on_message(std::size_t bytes) {
    const std::string text(static_cast<const char*>(buffer_.data().data()), bytes);
    // The next read appends to the buffer, so it must be empty for the text to start at its
    // beginning again.
    buffer_.consume(buffer_.size());
    if (closing_) {
        read_message(); // reading on lets the closing handshake finish
        return;
    }
    if (!ws_->got_text()) {
        close(websocket::close_code::unknown_data, "binary frames are refused");
    } else if (!within_rate()) {
        close(websocket::close_code::policy_error, "more than 10 messages a second");
    } else {
        const PupilMessage message = read_pupil_message(text);
        if (const auto* refusal = std::get_if<MessageRefused>(&message)) {
            close(websocket::close_code::policy_error, refusal->reason);
        } else if (const auto* join = std::get_if<JoinMessage>(&message)) {
            // A second join on a connection that already has a pupil is ignored without a reply.
            if (pupil_ == 0) {
                bool stays = false;
                auto reply = server_.join(shared_from_this(), *join, stays);
                // Queued before the close below, so a refusal reaches the phone first. For a pupil
                // who stays, nothing sent by the game can come before it on this connection, since
                // posted sends run on this same thread after this handler.
                queue(std::move(reply));
                if (stays) {
                    deadline_.cancel();
                } else {
                    close(websocket::close_code::policy_error, "join refused");
                }
            }
        } else if (const auto* answer = std::get_if<AnswerMessage>(&message)) {
            if (pupil_ == 0) {
                close(websocket::close_code::policy_error, "join first");
            } else {
                server_.answer(pupil_, *answer);
            }
        } else {
            static const auto kPong = std::make_shared<const std::string>("{\"type\":\"pong\"}");
            queue(kPong);
        }
    }
    // Reached after a close() or a cut as well: after a cut the read fails, and the repeated cut()
    // has no further effect.
    read_message();
}

void Connection::queue(std::shared_ptr<const std::string> message) {
    if (!ws_ || closing_ || gone_) {
        return;
    }
    queued_bytes_ += message->size();
    if (queued_bytes_ > server_.limits().queued_bytes) {
        cut(); // a phone that does not read is not waited for
        return;
    }
    outgoing_.push_back(std::move(message));
    write_next();
}

// Runs the queue as a chain: it starts one write, and that write's handler removes the message and
// calls it again. When the queue is empty it starts a waiting close, so the close frame goes after
// all the messages.
void Connection::write_next() {
    if (writing_ || gone_) {
        return;
    }
    if (outgoing_.empty()) {
        if (close_after_writes_) {
            finish_close();
        }
        return;
    }
    writing_ = true;
    ws_->text(true);
    // The buffer points into the front string, which must stay in the queue until the handler
    // runs. cut() leaves outgoing_ untouched for that reason too: an aborted write still has its
    // text.
    ws_->async_write(asio::buffer(*outgoing_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
        self->writing_ = false;
        if (ec) {
            self->cut();
            return;
        }
        self->queued_bytes_ -= self->outgoing_.front()->size();
        self->outgoing_.pop_front();
        self->write_next();
    });
}

void Connection::close(websocket::close_code code, std::string reason) {
    // The first close decides code and reason; later ones are ignored.
    if (closing_ || gone_ || !ws_) {
        return;
    }
    // What was queued before (a refusal) goes first; nothing queued after is sent.
    websocket::close_reason why(code);
    why.reason = reason.substr(0, 120); // a close frame's payload is at most 125 bytes
    close_after_writes_ = why;
    // The pupil leaves now, not when the closing handshake is over.
    server_.left(*this);
    pupil_ = 0;
    // With nothing queued or being written the closing handshake starts here; otherwise the
    // running write's handler gets to it.
    write_next();
    closing_ = true;
}

void Connection::finish_close() {
    const websocket::close_reason why = *close_after_writes_;
    // Cleared before the handshake starts, so write_next() cannot begin a second one.
    close_after_writes_.reset();
    deadline_.expires_after(kCloseGrace);
    deadline_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec) {
            self->cut();
        }
    });
    // The outcome does not matter: whether the handshake succeeds or fails, the socket is closed
    // and the server told.
    ws_->async_close(why, [self = shared_from_this()](beast::error_code) { self->cut(); });
}

// [room] ----------------------------------------------------------------------------------------

void Server::opened(const std::shared_ptr<Connection>& connection) {
    // Past the cap, the oldest connection that is not a pupil's makes room: a thousand sockets
    // that never speak cannot keep a pupil out, and no pupil is ever pushed off.
    if (connections_.size() >= static_cast<std::size_t>(limits_.open_connections)) {
        for (const auto& [id, weak] : connections_) {
            auto old = weak.lock();
            if (old && old->pupil() == 0) {
                // cut() erases this entry from the map being looped over, so the break must follow
                // at once; `old` keeps the connection alive meanwhile.
                old->cut();
                break;
            }
        }
    }
    // Still full means that every connection belongs to a pupil, so the newcomer is the one to go.
    // It is not on the list yet, and erasing its id in gone() does nothing.
    if (connections_.size() >= static_cast<std::size_t>(limits_.open_connections)) {
        connection->cut();
        return;
    }
    // Listed before it starts, so that the cap and stop() both see it from its first read on.
    connections_.emplace(connection->id(), connection);
    connection->start();
}

void Server::gone(const Connection& connection) {
    connections_.erase(connection.id());
    left(connection);
}

void Server::left(const Connection& connection) {
    const PupilId pupil = connection.pupil();
    if (pupil == 0) {
        return;
    }
    Pupil& who = pupils_[pupil - 1];
    const auto live = who.live.lock();
    // If the pupil's live connection is a different one, they have moved there and are still in
    // class, so nothing is reported.
    if (!live || live.get() == &connection) {
        who.live.reset();
        push(PupilLeft{pupil});
    }
}

bool Server::guesses_locked(const asio::ip::address& peer, Clock::time_point now) {
    const auto it = guesses_.find(peer);
    // Looks up without creating an entry; the lock ends exactly at locked_until.
    return it != guesses_.end() && it->second.locked_until > now;
}

void Server::wrong_guess(const asio::ip::address& peer, Clock::time_point now) {
    // Pruned only when a new address would be added to a full map. Addresses still locked out, or
    // with two or more wrong guesses remembered, are kept, so filling the map does not wipe their
    // record.
    if (guesses_.size() >= kGuessAddressesKept && !guesses_.contains(peer)) {
        std::erase_if(guesses_, [now](const auto& entry) {
            return entry.second.locked_until <= now && entry.second.wrong.size() <= 1;
        });
    }
    Guesses& guesses = guesses_[peer];
    guesses.wrong.push_back(now);
    // A sliding window: only guesses no older than guess_window count towards the limit.
    while (!guesses.wrong.empty() && now - guesses.wrong.front() > limits_.guess_window) {
        guesses.wrong.pop_front();
    }
    // If the limit were 5, four wrong codes within the window would only be remembered and the
    // fifth would start the lockout. The list is cleared, so counting begins from nothing
    // afterwards.
    if (guesses.wrong.size() >= static_cast<std::size_t>(limits_.wrong_room_codes)) {
        guesses.wrong.clear();
        guesses.locked_until = now + limits_.guess_lockout;
    }
}

// If "Sam" is taken the next becomes "Sam 2", then "Sam 3". Names are compared by their clash key,
// not letter by letter. The key is reserved here and not released, so call this only for a pupil
// who is certain to be added.
std::string Server::unique_name(const std::string& clean) {
    std::string name = clean;
    for (int n = 2; name_keys_.contains(name_clash_key(name)); ++n) {
        name = clean + " " + std::to_string(n);
    }
    name_keys_.insert(name_clash_key(name));
    return name;
}

std::shared_ptr<const std::string> Server::join(const std::shared_ptr<Connection>& connection, const JoinMessage& join,
                                                bool& stays) {
    stays = false;
    const auto now = this->now();
    // Checked before the code, so during a lockout even the right code is refused; such attempts
    // are not counted and do not lengthen it.
    if (guesses_locked(connection->peer(), now)) {
        return refused("too many wrong room codes: wait a minute");
    }
    if (join.room != options_.room_code) {
        wrong_guess(connection->peer(), now);
        return refused("wrong room code");
    }
    // An empty token counts as unknown, and so does one that is not found: both go on to join as a
    // new pupil by name.
    const auto known = join.token.empty() ? tokens_.end() : tokens_.find(join.token);
    PupilId id = 0;
    bool again = false;
    if (known != tokens_.end()) {
        id = known->second;
        again = true;
        if (auto previous = pupils_[id - 1].live.lock(); previous && previous != connection) {
            // Must precede close(), which calls left(): with the pupil still set, the game would
            // be told that someone who has just returned had left.
            previous->set_pupil(0); // its going is not the pupil's leaving
            previous->close(websocket::close_code::normal, "joined again elsewhere");
        }
    } else {
        if (join.name.empty()) {
            return refused("this class does not know that pupil: join with a name");
        }
        const auto clean = clean_pupil_name(join.name);
        if (!clean) {
            return refused("a name is 1 to 16 letters, with no control characters");
        }
        // Counts everyone who has joined, connected or not, as places are not given up. A known
        // token does not come this way, so a returning pupil gets in even when the class is full.
        if (pupils_.size() >= static_cast<std::size_t>(options_.max_pupils)) {
            return refused("the class is full");
        }
        std::string error;
        // Made before any state changes, so a failure leaves no half-added pupil and no reserved
        // name.
        std::string token = hex_token(error);
        if (token.empty()) {
            return refused(error);
        }
        // The first pupil gets id 1 at index 0, leaving 0 free to mean no pupil.
        id = static_cast<PupilId>(pupils_.size() + 1);
        pupils_.push_back(Pupil{.id = id, .name = unique_name(*clean), .token = token, .live = {}});
        tokens_.emplace(std::move(token), id);
    }
    // Taken only now, because push_back above may move the vector's elements. A returning pupil
    // keeps the name they first joined with, whatever the new message says.
    Pupil& pupil = pupils_[id - 1];
    pupil.live = connection;
    connection->set_pupil(id);
    stays = true;
    push(PupilJoined{.pupil = id, .name = pupil.name, .again = again});
    // The token sent here is what a phone gives back in a later join to be recognised as the same
    // pupil.
    return std::make_shared<const std::string>("{\"type\":\"joined\",\"name\":" + json_string(pupil.name) +
                                               ",\"token\":\"" + pupil.token + "\"}");
}

// [server] --------------------------------------------------------------------------------------

void Server::accept(tcp::acceptor& acceptor) {
    // Each accept starts the next from its handler. The acceptor is held by reference, which is
    // why acceptors_ must stay in place.
    acceptor.async_accept([this, &acceptor](beast::error_code ec, tcp::socket socket) {
        // stop() closes the acceptors, and without this return the chain would keep starting
        // accepts on a closed one.
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) {
            return;
        }
        if (!ec) {
            opened(std::make_shared<Connection>(*this, std::move(socket), next_connection_++));
        }
        accept(acceptor); // a failed accept (out of descriptors) is not the end of the class
    });
}

// IPv6 goes in brackets so that its colons are not taken for the port's: "fe80::1%eth0" becomes
// "[fe80::1%25eth0]".
std::string url_host(const asio::ip::address& address) {
    if (address.is_v4()) {
        return address.to_string();
    }
    std::string text = address.to_string();
    if (const auto percent = text.find('%'); percent != std::string::npos) {
        text.replace(percent, 1, "%25"); // a zone in a URL is written escaped
    }
    return "[" + text + "]";
}

// Opens all the addresses or fails: the first error ends it with false and a message. Each step
// runs only if `ec` is still clear, so one test at the end of the chain reports whichever step
// failed.
bool Server::listen(const std::vector<asio::ip::address>& addresses, std::string& error) {
    int port = options_.port;
    acceptors_.reserve(addresses.size());
    for (const auto& address : addresses) {
        beast::error_code ec;
        tcp::acceptor acceptor(io_);
        const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
        acceptor.open(endpoint.protocol(), ec);
        if (!ec && address.is_v6()) {
            // Keeps an IPv6 socket from taking IPv4 traffic as well, as each address has its own
            // acceptor; it has to be set before bind.
            acceptor.set_option(asio::ip::v6_only(true), ec);
        }
        if (!ec) {
            // Lets a restarted server bind the port while old connections on it are still in
            // TIME_WAIT.
            acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        }
        if (!ec) {
            acceptor.bind(endpoint, ec);
        }
        if (!ec) {
            acceptor.listen(kListenBacklog, ec);
        }
        if (ec) {
            error = "cannot listen on " + url_host(address) + ":" + std::to_string(port) + ": " + ec.message() +
                    (ec == asio::error::address_in_use ? " (choose another with --class-port)" : "");
            return false;
        }
        port = acceptor.local_endpoint().port(); // port 0 asks for a free one: the rest share it
        addresses_.push_back("http://" + url_host(address) + ":" + std::to_string(port) + "/");
        acceptors_.push_back(std::move(acceptor));
    }
    // A loop of its own, so no accept starts before every address is open and acceptors_ has its
    // final size.
    for (auto& acceptor : acceptors_) {
        accept(acceptor);
    }
    return true;
}

std::vector<asio::ip::address> private_addresses() {
    std::vector<asio::ip::address> found;
    ifaddrs* list = nullptr;
    // A failed call looks like a machine without private addresses; the caller reports both with
    // the same message.
    if (getifaddrs(&list) != 0) {
        return found;
    }
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface may have no address, in which case ifa_addr is null; those that are down
        // are passed over too.
        if (!entry->ifa_addr || !(entry->ifa_flags & IFF_UP)) {
            continue;
        }
        asio::ip::address address;
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            // The kernel's structure is in network byte order, while address_v4 takes the number
            // in host order.
            address = asio::ip::address_v4(ntohl(in->sin_addr.s_addr));
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            asio::ip::address_v6::bytes_type bytes;
            std::copy(std::begin(in6->sin6_addr.s6_addr), std::end(in6->sin6_addr.s6_addr), bytes.begin());
            // The scope id says which interface a link-local address belongs to; bind needs it.
            address = asio::ip::address_v6(bytes, in6->sin6_scope_id);
        } else {
            continue;
        }
        // Loopback is left out because no phone could reach it. An address found on two entries is
        // listed once, or the second bind would fail.
        if (is_private_address(address, false) &&
            std::find(found.begin(), found.end(), address) == found.end()) {
            found.push_back(address);
        }
    }
    freeifaddrs(list);
    return found;
}

} // namespace

bool is_private_address(const asio::ip::address& address, bool allow_loopback) {
    if (address.is_v4() || (address.is_v6() && address.to_v6().is_v4_mapped())) {
        const auto v4 = address.is_v4() ? address.to_v4()
                                        : asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
        const auto bits = v4.to_uint();
        const auto in = [bits](std::uint32_t net, int prefix) {
            return (bits >> (32 - prefix)) == (net >> (32 - prefix));
        };
        return in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0xA9FE0000, 16) ||
               (allow_loopback && in(0x7F000000, 8));
    }
    const auto v6 = address.to_v6();
    const auto bytes = v6.to_bytes();
    // The mask ignores the lowest bit of the first byte, so both 0xFC and 0xFD pass, which is
    // fc00::/7.
    return (bytes[0] & 0xFE) == 0xFC || v6.is_link_local() || (allow_loopback && v6.is_loopback());
}

// Returns a running server, or null with `error` set. Everything is checked before a socket is
// opened, and the thread starts last.
std::unique_ptr<ClassServer> start_class_server_with(const ClassServerOptions& options,
                                                     const ServerLimits& limits, std::string& error) {
    if (options.max_pupils < 1 || options.max_pupils > kMaxPupilsAtMost) {
        error = "a class has 1 to 500 pupils, not " + std::to_string(options.max_pupils);
        return nullptr;
    }
    // 0 is let through: listen() then takes a free port, and addresses() shows which.
    if (options.port < 0 || options.port > 65535) {
        error = "the class's port is 1 to 65535, not " + std::to_string(options.port);
        return nullptr;
    }
    std::vector<asio::ip::address> addresses;
    if (options.bind.empty()) {
        addresses = private_addresses();
        if (addresses.empty()) {
            error = "this machine has no address on a private network (10/8, 172.16/12, 192.168/16, fc00::/7, "
                    "link-local): join the room's Wi-Fi, or name one with --class-bind";
            return nullptr;
        }
    } else {
        beast::error_code ec;
        const auto address = asio::ip::make_address(options.bind, ec);
        if (ec) {
            error = "--class-bind " + options.bind + " is not an IP address (say one like 192.168.1.20)";
            return nullptr;
        }
        // Loopback is allowed here, unlike in the automatic search, because the address was named
        // explicitly.
        if (!is_private_address(address, true)) {
            error = "--class-bind " + options.bind +
                    " is not a private address: a class listens only on 10/8, 172.16/12, 192.168/16, fc00::/7, "
                    "link-local or loopback";
            return nullptr;
        }
        addresses.push_back(address);
    }
    auto server = std::make_unique<Server>(options, limits);
    // On failure the server is destroyed without ever having had a thread, which stop() allows
    // for.
    if (!server->listen(addresses, error)) {
        return nullptr;
    }
    server->run();
    return server;
}

std::unique_ptr<ClassServer> start_class_server(const ClassServerOptions& options, std::string& error) {
    return start_class_server_with(options, ServerLimits{}, error);
}

} // namespace class_mode
