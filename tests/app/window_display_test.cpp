// Whether a display answers: the game knocks on the X server's or the Wayland compositor's
// socket before it chooses or opens a window, since SDL, finding neither, would draw into memory
// where nobody sees it. Real listening sockets of this test stand in for the servers: a file
// socket in a temporary folder, and for X an abstract one at the name an X server takes.

#include "app/window/display.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

/// A stream socket of this process bound to `name` (abstract, or a file), listening or not.
class Socket {
public:
    Socket(const std::string& name, bool abstract, bool listening) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, name.data(), name.size());
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size());
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                 (!listening || ::listen(fd_, 4) == 0);
    }
    ~Socket() { close(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    bool bound() const { return bound_; }
    /// Stops listening, as a server that ends does (a file socket's file stays behind).
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    int fd_ = -1;
    bool bound_ = false;
};

/// Environment variables set (or, for nullopt, unset) for the scope, then put back.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& values) {
        for (const auto& [name, value] : values) {
            const char* before = std::getenv(name.c_str());
            saved_[name] = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

class Display : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quillon-display-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // An X display number nobody has: no socket file, and the abstract name free.
        for (int n = 6000 + ::getpid() % 2000; n < 9000 && !x_; ++n) {
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
            if (fs::exists(name)) {
                continue;
            }
            auto server = std::make_unique<Socket>(name, true, true);
            if (server->bound()) {
                x_ = std::move(server);
                live_ = ":" + std::to_string(n);
            }
        }
        ASSERT_TRUE(x_) << "no free X display number to listen at";
        // The next number up stays unserved for this test's life: this test holds it bound,
        // not listening.
        for (int n = std::stoi(live_.substr(1)) + 1; n < 9500 && !dead_x_; ++n) {
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
            auto held = std::make_unique<Socket>(name, true, false);
            if (!fs::exists(name) && held->bound()) {
                dead_x_ = std::move(held);
                dead_ = ":" + std::to_string(n);
            }
        }
        ASSERT_TRUE(dead_x_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    std::unique_ptr<Socket> x_, dead_x_;
    std::string live_, dead_; // ":N" of the listening display and of the silent one
};

TEST_F(Display, AnXDisplayAnswersOnlyWhereItsServerListens) {
    const std::string n = live_.substr(1);
    Socket file_server((dir_ / "x-socket").string(), false, true);
    ASSERT_TRUE(file_server.bound());
    struct Row {
        const char* name;
        std::string display;
        bool answers;
    };
    const Row rows[] = {
        {"number", live_, true},
        {"number and screen", live_ + ".0", true},
        {"the local host named", "unix:" + n + ".1", true},
        {"the local protocol named", "unix/:" + n, true},
        {"a number nobody serves", dead_, false},
        {"a socket's path", (dir_ / "x-socket").string(), true},
        {"a socket's path with a screen", (dir_ / "x-socket").string() + ":0", true},
        {"a path where no socket is", (dir_ / "nothing").string(), false},
        {"another host: SDL tries it", "far.example:0", true},
        {"no number", ":", false},
        {"a number that is not one", ":x1", false},
        {"no colon", n, false},
        {"empty", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.display);
        EXPECT_EQ(window::x_display_answers(row.display), row.answers);
    }
}

TEST_F(Display, AWaylandDisplayAnswersOnlyWhereItsCompositorListens) {
    Socket compositor((dir_ / "wayland-7").string(), false, true);
    ASSERT_TRUE(compositor.bound());
    Socket gone((dir_ / "wayland-8").string(), false, true);
    ASSERT_TRUE(gone.bound());
    gone.close(); // its file stays, as a compositor that died leaves it
    const std::string runtime = dir_.string();
    struct Row {
        const char* name;
        std::string display;
        const char* runtime_dir;
        bool answers;
    };
    const Row rows[] = {
        {"a name in the runtime folder", "wayland-7", runtime.c_str(), true},
        {"a socket's path", (dir_ / "wayland-7").string(), nullptr, true},
        {"a name without a runtime folder", "wayland-7", nullptr, false},
        {"a name the runtime folder lacks", "wayland-6", runtime.c_str(), false},
        {"a socket left behind", "wayland-8", runtime.c_str(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(window::wayland_display_answers(row.display, row.runtime_dir), row.answers);
    }
}

TEST_F(Display, WhyNoDisplayAnswersIsSaidFromTheEnvironment) {
    Socket compositor((dir_ / "wayland-7").string(), false, true);
    ASSERT_TRUE(compositor.bound());
    using Env = std::map<std::string, std::optional<std::string>>;
    struct Row {
        const char* name;
        Env env;
        std::string why; // "" when a display answers
    };
    const std::optional<std::string> unset;
    const Row rows[] = {
        {"neither set", {{"DISPLAY", unset}, {"WAYLAND_DISPLAY", unset}},
         "DISPLAY and WAYLAND_DISPLAY are unset"},
        {"both empty", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
         "DISPLAY and WAYLAND_DISPLAY are unset"},
        {"an X server", {{"DISPLAY", live_}, {"WAYLAND_DISPLAY", unset}}, ""},
        {"an X display nobody serves", {{"DISPLAY", dead_}, {"WAYLAND_DISPLAY", unset}},
         "nothing answers at DISPLAY=" + dead_},
        {"a compositor",
         {{"DISPLAY", unset}, {"WAYLAND_DISPLAY", "wayland-7"}, {"XDG_RUNTIME_DIR", dir_.string()}},
         ""},
        {"a dead X display beside a compositor",
         {{"DISPLAY", dead_}, {"WAYLAND_DISPLAY", "wayland-7"}, {"XDG_RUNTIME_DIR", dir_.string()}},
         ""},
        {"neither answers, and no runtime folder",
         {{"DISPLAY", dead_}, {"WAYLAND_DISPLAY", "wayland-7"}, {"XDG_RUNTIME_DIR", unset}},
         "nothing answers at DISPLAY=" + dead_ +
             " nor at WAYLAND_DISPLAY=wayland-7 (XDG_RUNTIME_DIR is unset)"},
        {"control bytes in the name", {{"DISPLAY", ":1\x1b[2J"}, {"WAYLAND_DISPLAY", unset}},
         "nothing answers at DISPLAY=:1\\x1b[2J"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScopedEnvironment env(row.env);
        EXPECT_EQ(window::unreachable_display(), row.why);
        EXPECT_EQ(window::window_is_the_default(), row.why.empty());
    }
    for (const auto& [value, named] : {std::pair<const char*, bool>{"dummy", true}, {"", false}}) {
        SCOPED_TRACE(value);
        ScopedEnvironment env({{"SDL_VIDEODRIVER", std::string(value)}, {"DISPLAY", unset}});
        EXPECT_EQ(window::video_driver_named(), named);
    }
}

} // namespace
