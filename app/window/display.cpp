#include "app/window/display.hpp"

#include "platform/journal.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace window {

namespace {

const char* env_value(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : nullptr;
}

/// Whether something listens on the local stream socket at `path`, or at the abstract address
/// `path` names when `abstract` (Linux's sockets without a file, which X servers also offer).
/// Never waits: a listener whose queue is full still counts.
bool listens(std::string_view path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0; // an abstract name starts with a zero byte
    if (path.empty() || path.size() + offset >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // A file's name is counted with its terminating zero; an abstract name is exactly its bytes.
    const std::size_t bytes = offset + path.size() + (abstract ? 0 : 1);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + bytes);
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ||
                          errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return answered;
}

} // namespace

bool x_display_answers(std::string_view display) {
    if (!display.empty() && display.front() == '/') {
        // A socket's own path, perhaps with the screen after it ("/tmp/launch-x/org:0").
        const std::size_t colon = display.rfind(':');
        const bool screen_after = colon != std::string_view::npos && colon > display.rfind('/');
        return listens(screen_after ? display.substr(0, colon) : display, false);
    }
    // [protocol/][host]:number[.screen]
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    std::string_view host = display.substr(0, colon);
    std::string_view protocol;
    if (const std::size_t slash = host.find('/'); slash != std::string_view::npos) {
        protocol = host.substr(0, slash);
        host = host.substr(slash + 1);
    }
    std::string_view number = display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    const bool local = protocol == "unix" || (protocol.empty() && (host.empty() || host == "unix"));
    if (!local) {
        return true; // over the network: SDL reaches it or says why
    }
    const std::string socket = "/tmp/.X11-unix/X" + std::string(number);
    return listens(socket, true) || listens(socket, false);
}

bool wayland_display_answers(std::string_view name, const char* runtime_dir) {
    if (!name.empty() && name.front() == '/') {
        return listens(name, false);
    }
    if (runtime_dir == nullptr || *runtime_dir == '\0') {
        return false;
    }
    return listens(std::string(runtime_dir) + "/" + std::string(name), false);
}

std::string unreachable_display() {
    const char* x = env_value("DISPLAY");
    const char* wayland = env_value("WAYLAND_DISPLAY");
    if (x == nullptr && wayland == nullptr) {
        return "DISPLAY and WAYLAND_DISPLAY are unset";
    }
    const char* runtime_dir = env_value("XDG_RUNTIME_DIR");
    if ((x != nullptr && x_display_answers(x)) ||
        (wayland != nullptr && wayland_display_answers(wayland, runtime_dir))) {
        return "";
    }
    std::string why;
    if (x != nullptr) {
        why = "nothing answers at DISPLAY=" + platform::escape_controls(x);
    }
    if (wayland != nullptr) {
        why += why.empty() ? "nothing answers at " : " nor at ";
        why += "WAYLAND_DISPLAY=" + platform::escape_controls(wayland);
        if (wayland[0] != '/' && runtime_dir == nullptr) {
            why += " (XDG_RUNTIME_DIR is unset)";
        }
    }
    return why;
}

bool video_driver_named() { return env_value("SDL_VIDEODRIVER") != nullptr; }

bool window_is_the_default() { return unreachable_display().empty(); }

} // namespace window
