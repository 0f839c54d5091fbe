// The game ends while its review request is still out: the binary itself, run many times against
// a review host on a loopback TLS server that takes the connection and never answers, each run
// ending after a few frames, in each front end's own way out (headless after --frames, the
// window after --frames on SDL's dummy drivers, the terminal on a pseudo-terminal when the
// player quits). Every run must exit 0, and promptly: the hung server must not hold it up.

#include "tests/app/loopback_server.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using quillon_test::Clock;
using quillon_test::never_answer;
using quillon_test::seconds_since;
using quillon_test::TestAuthority;
using quillon_test::TestServer;
using quillon_test::TlsContext;
using namespace std::chrono_literals;

constexpr int kRuns = 100; // per front end
/// Longest one run may take, start to exit: a few frames plus leaving with a request out.
constexpr double kRunLimit = 20.0; // seconds: a hang guard, generous for a loaded machine

enum class Way { Headless, Terminal, Window };

struct Outcome {
    int status = -1; // exit code, or 128 + signal
    double seconds = 0;
    std::string output; // the terminal's output, or standard error
};

class ExitInFlight : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quillon-exit-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        tls_ = authority_.server_for("IP:127.0.0.1");
        std::ofstream(dir_ / "ca.pem") << authority_.pem();
    }

    /// A fresh hung server for the next run (a server lives only so long), named as the review
    /// host in the settings file.
    void new_server() {
        server_ = std::make_unique<TestServer>(never_answer, tls_.get());
        const std::string url = server_->url("/");
        // https://127.0.0.1:PORT/ -> 127.0.0.1:PORT
        const std::string host = url.substr(8, url.size() - 9);
        std::ofstream(dir_ / "settings.toml") << "review_scheme = \"https\"\nreview_host = \"" << host
                                              << "\"\nmute = true\n";
    }
    void TearDown() override {
        server_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::vector<std::string> command(Way way, int frames) const {
        std::vector<std::string> argv{QUILLON_BINARY, "--config", (dir_ / "settings.toml").string(),
                                      "--prefs", (dir_ / "prefs").string(), "--seed", "1"};
        switch (way) {
        case Way::Headless:
            argv.insert(argv.end(), {"--frontend", "headless", "--frames", std::to_string(frames)});
            break;
        case Way::Window:
            argv.insert(argv.end(), {"--frontend", "window", "--frames", std::to_string(frames)});
            break;
        case Way::Terminal: argv.insert(argv.end(), {"--frontend", "terminal"}); break;
        }
        return argv;
    }

    /// The child's environment: this process's own, with the run's settings in place.
    std::vector<std::string> child_environment() const {
        const std::map<std::string, std::string> set{
            {"SSL_CERT_FILE", (dir_ / "ca.pem").string()},
            {"XDG_STATE_HOME", dir_.string()},
            {"XDG_DATA_HOME", dir_.string()},
            {"SDL_VIDEODRIVER", "dummy"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"TERM", "xterm-256color"},
            {"LSAN_OPTIONS", "suppressions=" QUILLON_LSAN_SUPPRESSIONS},
        };
        const std::vector<std::string> unset{"DISPLAY", "WAYLAND_DISPLAY", "NO_COLOR"};
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('='));
            if (set.count(name) == 0 &&
                std::find(unset.begin(), unset.end(), name) == unset.end()) {
                env.push_back(entry);
            }
        }
        for (const auto& [name, value] : set) {
            env.push_back(name + "=" + value);
        }
        return env;
    }

    /// A command and its environment, laid out for execve before the fork: between fork and
    /// exec the child of this process (which has server threads) may only make calls that are
    /// safe in a signal handler. Anything that allocates can wait forever there on a lock that
    /// another thread held at the fork (it did, under the address sanitizer's allocator).
    struct Exec {
        std::vector<std::string> argv, env;
        std::vector<char*> argv_p, env_p;

        Exec(std::vector<std::string> a, std::vector<std::string> e)
            : argv(std::move(a)), env(std::move(e)) {
            for (std::string& s : argv) {
                argv_p.push_back(s.data());
            }
            argv_p.push_back(nullptr);
            for (std::string& s : env) {
                env_p.push_back(s.data());
            }
            env_p.push_back(nullptr);
        }
        Exec(const Exec&) = delete;
        Exec& operator=(const Exec&) = delete;
        /// In the child, after the fork.
        [[noreturn]] void run() const {
            ::execve(argv_p[0], argv_p.data(), env_p.data());
            ::_exit(127);
        }
    };

    /// Waits for `pid` up to `limit`, then kills it; its status as exit code or 128 + signal.
    static int reap(pid_t pid, double limit, Clock::time_point start) {
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) != pid) {
            if (seconds_since(start) > limit) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return 999;
            }
            std::this_thread::sleep_for(1ms);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    /// One run with standard input on /dev/null and standard error kept.
    Outcome run_plain(Way way, int frames) const {
        const fs::path err = dir_ / "stderr";
        const Exec exec(command(way, frames), child_environment());
        const auto start = Clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(e, 2);
            exec.run();
        }
        Outcome outcome;
        outcome.status = reap(pid, kRunLimit, start);
        outcome.seconds = seconds_since(start);
        std::ifstream in(err);
        outcome.output.assign(std::istreambuf_iterator<char>(in), {});
        return outcome;
    }

    /// One run in a pseudo-terminal of its own; the player quits ("q", then "y") after
    /// `frames` frames' worth of time.
    Outcome run_in_terminal(int frames) const {
        const Exec exec(command(Way::Terminal, frames), child_environment());
        winsize size{};
        size.ws_row = 40;
        size.ws_col = 120;
        int master = -1;
        const auto start = Clock::now();
        const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
        if (pid == 0) {
            exec.run();
        }
        Outcome outcome;
        if (pid < 0) {
            return outcome;
        }
        char buffer[4096];
        // Keys typed before the game has taken the terminal are the line discipline's, not the
        // game's (a busy machine can take longer than a frame to get there): wait for its first
        // picture, then count the frames.
        while (outcome.output.empty() && seconds_since(start) < kRunLimit) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                outcome.output.append(buffer, static_cast<std::size_t>(n));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 * (frames - 1) / 60));
        const char quit[] = "qy";
        EXPECT_EQ(::write(master, quit, 2), 2);
        // Read what it draws until it is gone, so it never blocks on a full terminal.
        while (seconds_since(start) < kRunLimit) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n <= 0) {
                    break; // the other side closed: the game has ended
                }
                outcome.output.append(buffer, static_cast<std::size_t>(n));
            }
        }
        outcome.status = reap(pid, kRunLimit, start);
        outcome.seconds = seconds_since(start);
        ::close(master);
        return outcome;
    }

    void run_many(Way way) {
        int failures = 0;
        double slowest = 0;
        int reached = 0;
        for (int i = 0; i < kRuns; ++i) {
            new_server();
            const int frames = 1 + i % 4;
            const Outcome o = way == Way::Terminal ? run_in_terminal(frames) : run_plain(way, frames);
            slowest = std::max(slowest, o.seconds);
            if (o.status != 0 && ++failures <= 3) {
                ADD_FAILURE() << "run " << i << " (" << frames << " frames) exited " << o.status
                              << " after " << o.seconds << " s:\n"
                              << o.output.substr(0, 2000);
            }
            reached += server_->targets().empty() ? 0 : 1;
            server_.reset();
        }
        EXPECT_EQ(failures, 0) << "of " << kRuns << " runs";
        // A headless run of a few frames is over in microseconds of game time, often before the
        // handshake ends (a loaded machine gets none through); the players' front ends take real
        // frames, so there the request must have reached the server.
        if (way != Way::Headless) {
            EXPECT_GT(reached, 0) << "in some runs the request got through TLS to the server";
        }
        std::printf("%d of %d runs had their request at the server; slowest run %.3f s\n", reached,
                    kRuns, slowest);
        RecordProperty("slowest_run_seconds", std::to_string(slowest));
    }

    TestAuthority authority_;
    TlsContext tls_;
    std::unique_ptr<TestServer> server_;
    fs::path dir_;
};

TEST_F(ExitInFlight, HeadlessAfterOneToFourFrames) { run_many(Way::Headless); }

TEST_F(ExitInFlight, WindowAfterOneToFourFrames) { run_many(Way::Window); }

TEST_F(ExitInFlight, TerminalWhenThePlayerQuitsAtOnce) { run_many(Way::Terminal); }

} // namespace
