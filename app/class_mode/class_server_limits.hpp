#pragma once
// The limits that keep a class going whatever arrives on the room's network. The game starts
// the server with the defaults; tests shorten the times so a limit can be seen to act.

#include "app/class_mode/class_server.hpp"

#include <boost/asio/ip/address.hpp>

#include <chrono>
#include <cstddef>
#include <functional>

namespace class_mode {

struct ServerLimits {
    /// A connection that has not joined by then is closed (an HTTP keep-alive, a page's socket
    /// that never says who it is, a half-sent request).
    std::chrono::milliseconds join_time{10'000};
    /// A pupil's connection with nothing received (no message, no ping) for this long is closed.
    std::chrono::milliseconds idle_time{60'000};
    std::size_t message_bytes = 1024;  ///< a longer message closes the connection
    int messages_per_second = 10;      ///< more in one second closes it
    /// Open connections at most; 0 for 2 × max_pupils + 64. A new one past it closes the oldest
    /// connection that has not joined, never a pupil's.
    int open_connections = 0;
    int wrong_room_codes = 5;                      ///< from one address within guess_window...
    std::chrono::milliseconds guess_window{60'000};
    std::chrono::milliseconds guess_lockout{60'000}; ///< ...refuses its joins for this long
    /// A phone this far behind in reading what it is sent is closed (bytes queued).
    std::size_t queued_bytes = 64 * 1024;
    /// The clock the room's counts go by (guesses, messages a second); empty for steady_clock.
    /// Tests give one of their own, so a minute's lockout passes without waiting for it.
    std::function<std::chrono::steady_clock::time_point()> now;
};

/// Whether the server may listen on `address`: 10/8, 172.16/12, 192.168/16, 169.254/16,
/// fc00::/7, fe80::/10, and loopback when `allow_loopback` (named by --class-bind).
bool is_private_address(const boost::asio::ip::address& address, bool allow_loopback);

/// start_class_server() with limits of the caller's.
std::unique_ptr<ClassServer> start_class_server_with(const ClassServerOptions& options,
                                                     const ServerLimits& limits, std::string& error);

} // namespace class_mode
