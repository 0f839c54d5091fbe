#pragma once
// The class server: HTTP and WebSocket for the pupils' phones on the room's network, on a thread
// of its own. It serves the pupils' page and nothing else, and one WebSocket endpoint, `/ws`,
// whose Origin must be the host's own page; the game's thread talks to it only through
// `ClassLink` (class_link.hpp).

#include "app/class_mode/class_link.hpp"

#include <memory>
#include <string>
#include <vector>

namespace class_mode {

struct ClassServerOptions {
    /// One address to listen on ("127.0.0.1" in tests); "" for every private address of the
    /// machine (10/8, 172.16/12, 192.168/16, fc00::/7, link-local), never a public one.
    std::string bind;
    int port = 8765;
    int max_pupils = 100;  ///< at most 500
    std::string room_code; ///< four digits, drawn by the start-up
};

class ClassServer : public ClassLink {
public:
    /// The join addresses, one a listening address ("http://192.168.1.20:8765/").
    virtual std::vector<std::string> addresses() const = 0;
    /// Closes every connection and ends the server's thread; called once, from the game thread.
    virtual void stop() = 0;
};

/// A server listening as `options` say, its thread running; or null with `error` saying why
/// (no private address, the port taken, a bad --class-bind).
std::unique_ptr<ClassServer> start_class_server(const ClassServerOptions& options,
                                                std::string& error);

} // namespace class_mode
