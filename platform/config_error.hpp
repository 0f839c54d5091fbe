#pragma once
// A configuration error is a scene that does not hold what the game expects of it: an unassigned
// or dead reference, a list shorter than needed, a missing component, an undefined tag. The game
// itself reports nothing, so the engine catches these at the boundary of every hook, operation and
// timed sequence, writes one log line naming the component, object and field, and goes on.

#include <stdexcept>
#include <string>

namespace platform {

class ConfigError : public std::runtime_error {
public:
    explicit ConfigError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace platform
