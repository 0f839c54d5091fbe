#pragma once
// A phone for the class server's tests, on a plain socket to 127.0.0.1: it speaks just enough
// HTTP and WebSocket to behave well, and can as easily send what no phone should (a frame
// without its mask, a binary frame, a megabyte, half a request). Every read waits at most the
// time it is given, so a server that hangs fails the test instead of holding it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace class_test {

constexpr int kOpText = 0x1;
constexpr int kOpBinary = 0x2;
constexpr int kOpClose = 0x8;
constexpr int kOpPing = 0x9;
constexpr int kOpPong = 0xA;
constexpr auto kPatience = std::chrono::milliseconds(3000); // a reply that takes longer is a fault

struct Frame {
    int opcode = 0;
    std::string payload;
    int close_code() const {
        return opcode == kOpClose && payload.size() >= 2
                   ? (static_cast<unsigned char>(payload[0]) << 8) | static_cast<unsigned char>(payload[1])
                   : 0;
    }
};

class RawClient {
public:
    explicit RawClient(int port) : port_(port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    ~RawClient() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    bool connected() const { return connected_; }
    std::string own_host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string own_origin() const { return "http://" + own_host(); }
    /// Shrinks what the kernel holds for this end, so a phone that stops reading is soon seen to.
    void small_receive_buffer() {
        const int bytes = 4096;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }

    bool send_bytes(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    /// Up to `max` bytes, waiting at most `wait`; "" on a timeout; nullopt once the server closed.
    std::optional<std::string> receive(std::chrono::milliseconds wait = kPatience, std::size_t max = 65536) {
        if (!pending_.empty()) {
            std::string out;
            out.swap(pending_);
            return out;
        }
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) {
            return std::string();
        }
        std::string out(max, '\0');
        const ssize_t n = ::recv(fd_, out.data(), out.size(), 0);
        if (n <= 0) {
            return std::nullopt;
        }
        out.resize(static_cast<std::size_t>(n));
        return out;
    }

    /// Whether the server closes this connection within `wait` (whatever it sends first).
    bool closed_within(std::chrono::milliseconds wait = kPatience) {
        const auto until = std::chrono::steady_clock::now() + wait;
        pending_.clear();
        while (std::chrono::steady_clock::now() < until) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (!receive(left)) {
                return true;
            }
        }
        return false;
    }

    /// An HTTP/1.1 request and the response's head and body, as far as they came.
    std::string request(std::string_view head) {
        send_bytes(head);
        std::string response;
        while (auto part = receive()) {
            if (part->empty()) {
                break;
            }
            response += *part;
            const auto end = response.find("\r\n\r\n");
            const auto length_at = response.find("Content-Length: ");
            if (end != std::string::npos && length_at != std::string::npos && length_at < end) {
                const auto length = std::stoul(response.substr(length_at + 16));
                if (response.size() >= end + 4 + length) {
                    break;
                }
            }
        }
        return response;
    }
    std::string get(std::string_view path) {
        return request("GET " + std::string(path) + " HTTP/1.1\r\nHost: " + own_host() + "\r\n\r\n");
    }

    /// The WebSocket handshake on /ws with the Host and Origin given; the response's status line.
    std::string upgrade(const std::string& origin, const std::string& host) {
        std::string head = "GET /ws HTTP/1.1\r\nHost: " + host +
                           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
        if (!origin.empty()) {
            head += "Origin: " + origin + "\r\n";
        }
        head += "\r\n";
        send_bytes(head);
        std::string response;
        while (response.find("\r\n\r\n") == std::string::npos) {
            auto part = receive();
            if (!part || part->empty()) {
                break;
            }
            response += *part;
        }
        const auto end = response.find("\r\n\r\n");
        if (end != std::string::npos) {
            pending_ = response.substr(end + 4);
        }
        return response.substr(0, response.find("\r\n"));
    }
    bool upgrade() { return upgrade(own_origin(), own_host()) == "HTTP/1.1 101 Switching Protocols"; }

    /// One frame as a phone sends it (masked, final), or as told.
    bool send_frame(int opcode, std::string_view payload, bool masked = true, bool final = true) {
        std::string frame;
        frame += static_cast<char>((final ? 0x80 : 0) | opcode);
        const char mask_bit = masked ? static_cast<char>(0x80) : 0;
        if (payload.size() < 126) {
            frame += static_cast<char>(mask_bit | static_cast<char>(payload.size()));
        } else if (payload.size() < 65536) {
            frame += static_cast<char>(mask_bit | 126);
            frame += static_cast<char>(payload.size() >> 8);
            frame += static_cast<char>(payload.size() & 0xFF);
        } else {
            frame += static_cast<char>(mask_bit | 127);
            for (int shift = 56; shift >= 0; shift -= 8) {
                frame += static_cast<char>((payload.size() >> shift) & 0xFF);
            }
        }
        std::string body(payload);
        if (masked) {
            const char key[4] = {0x12, 0x34, 0x56, 0x78};
            frame.append(key, 4);
            for (std::size_t i = 0; i < body.size(); ++i) {
                body[i] = static_cast<char>(body[i] ^ key[i % 4]);
            }
        }
        return send_bytes(frame) && send_bytes(body);
    }
    bool send_text(std::string_view text) { return send_frame(kOpText, text); }

    /// The next frame from the server (answering its pings), or nothing within `wait` or at its close.
    std::optional<Frame> read_frame(std::chrono::milliseconds wait = kPatience) {
        const auto until = std::chrono::steady_clock::now() + wait;
        for (;;) {
            if (auto frame = parse()) {
                return frame;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return std::nullopt;
            }
            auto part = receive(left);
            if (!part || part->empty()) {
                return std::nullopt;
            }
            in_ += *part;
        }
    }
    /// The next text message's payload, or "" if none came.
    std::string read_text(std::chrono::milliseconds wait = kPatience) {
        while (auto frame = read_frame(wait)) {
            if (frame->opcode == kOpText) {
                return frame->payload;
            }
            if (frame->opcode == kOpClose) {
                break;
            }
        }
        return {};
    }
    /// The close code the server sent before it hung up (0: it hung up without one, or not at all).
    int close_code(std::chrono::milliseconds wait = kPatience) {
        while (auto frame = read_frame(wait)) {
            if (frame->opcode == kOpClose) {
                send_frame(kOpClose, frame->payload.substr(0, 2));
                return frame->close_code();
            }
        }
        return 0;
    }

    /// The well-behaved phone: the handshake, then a join; the host's first reply.
    std::string join(std::string_view room, std::string_view name_or_token_field) {
        if (!upgrade()) {
            return "no upgrade";
        }
        send_text("{\"type\":\"join\",\"room\":\"" + std::string(room) + "\"," + std::string(name_or_token_field) + "}");
        return read_text();
    }

private:
    std::optional<Frame> parse() {
        if (!pending_.empty()) {
            in_ += pending_;
            pending_.clear();
        }
        if (in_.size() < 2) {
            return std::nullopt;
        }
        const auto b1 = static_cast<unsigned char>(in_[1]);
        std::size_t length = b1 & 0x7F;
        std::size_t at = 2;
        if (length == 126) {
            if (in_.size() < 4) {
                return std::nullopt;
            }
            length = (static_cast<unsigned char>(in_[2]) << 8) | static_cast<unsigned char>(in_[3]);
            at = 4;
        } else if (length == 127) {
            if (in_.size() < 10) {
                return std::nullopt;
            }
            length = 0;
            for (int i = 0; i < 8; ++i) {
                length = (length << 8) | static_cast<unsigned char>(in_[2 + static_cast<std::size_t>(i)]);
            }
            at = 10;
        }
        if (in_.size() < at + length) {
            return std::nullopt;
        }
        Frame frame{static_cast<unsigned char>(in_[0]) & 0x0F, in_.substr(at, length)};
        in_.erase(0, at + length);
        if (frame.opcode == kOpPing) {
            send_frame(kOpPong, frame.payload);
        }
        return frame;
    }

    int port_ = 0;
    int fd_ = -1;
    bool connected_ = false;
    std::string pending_; // bytes after the handshake's head
    std::string in_;      // frame bytes not yet parsed
};

} // namespace class_test
