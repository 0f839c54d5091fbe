// The command line, through the binary a player runs: every combination of flags either works or
// is refused before anything starts, with status 2 and one line on standard error. Each row
// runs `quillon` in an environment of its own (no display unless the row gives one, SDL's video
// driver only where the row names it), waits for it within a time limit, and reads its status,
// its standard error whole and anything it was to leave behind.
//
// A run that cannot end (a window nobody can see, playing forever) fails its row at the limit.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

/// Longest one run may take: every row's run is a few frames or a refusal.
constexpr auto kRunLimit = 30s; // a hang guard, generous for a loaded machine

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// An X display number that no server has and none can take while this lives: the abstract
/// socket an X server would listen at is bound here, and never listens.
class SilentXDisplay {
public:
    SilentXDisplay() {
        for (int n = 6000 + ::getpid() % 2000; n < 9000 && name_.empty(); ++n) {
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
            if (fs::exists(path)) {
                continue;
            }
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, path.data(), path.size());
            const auto length =
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
                fd_ = fd;
                name_ = ":" + std::to_string(n);
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    ~SilentXDisplay() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    SilentXDisplay(const SilentXDisplay&) = delete;
    SilentXDisplay& operator=(const SilentXDisplay&) = delete;
    const std::string& name() const { return name_; }

private:
    int fd_ = -1;
    std::string name_;
};

struct Outcome {
    std::optional<int> status; ///< nullopt when the run did not end within the limit
    std::string out, err;
};

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("quillon-command-line-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(dir_);
        }
    }

    /// This process's environment without a display or a named video driver, with the run's
    /// folders in `dir_`, then `extra` over it.
    std::vector<std::string> environment(const std::map<std::string, std::string>& extra) const {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            const std::size_t equals = entry.find('=');
            env[entry.substr(0, equals)] = equals == std::string::npos ? "" : entry.substr(equals + 1);
        }
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "NO_COLOR"}) {
            env.erase(name);
        }
        env["XDG_STATE_HOME"] = (dir_ / "state").string();
        env["XDG_DATA_HOME"] = (dir_ / "data").string();
        env["XDG_CONFIG_HOME"] = (dir_ / "config").string();
        env["SDL_AUDIODRIVER"] = "dummy";
        // The table compares standard error whole: a sanitized run must not add its list of the
        // suppressions it used.
        env["LSAN_OPTIONS"] = "suppressions=" QUILLON_LSAN_SUPPRESSIONS ":print_suppressions=0";
        for (const auto& [name, value] : extra) {
            env[name] = value;
        }
        std::vector<std::string> out;
        for (const auto& [name, value] : env) {
            out.push_back(name + "=" + value);
        }
        return out;
    }

    /// Runs quillon with `args` in `environment(extra)`, standard input from /dev/null, or with
    /// standard input and output on a pseudo-terminal of its own for `on_terminal`.
    Outcome run(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra,
                bool on_terminal = false) {
        std::vector<std::string> argv{QUILLON_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env = environment(extra);
        std::vector<char*> argv_p, env_p;
        for (std::string& a : argv) {
            argv_p.push_back(a.data());
        }
        argv_p.push_back(nullptr);
        for (std::string& e : env) {
            env_p.push_back(e.data());
        }
        env_p.push_back(nullptr);
        const fs::path out = dir_ / "out", err = dir_ / "err";
        int terminal = -1, terminal_side = -1;
        if (on_terminal && ::openpty(&terminal, &terminal_side, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return {};
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int in = on_terminal ? terminal_side : ::open("/dev/null", O_RDONLY);
            const int o = on_terminal ? terminal_side
                                      : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(in, 0);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::execve(argv_p[0], argv_p.data(), env_p.data());
            ::_exit(127);
        }
        Outcome outcome;
        const auto deadline = Clock::now() + kRunLimit;
        while (!outcome.status) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else if (Clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            } else {
                std::this_thread::sleep_for(10ms);
            }
        }
        if (on_terminal) {
            ::close(terminal_side);
            ::close(terminal);
        }
        outcome.out = on_terminal ? "" : read(out);
        outcome.err = read(err);
        return outcome;
    }

    fs::path dir_;
};

struct Row {
    std::string name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int status;
    std::string err;                        ///< standard error, whole
    std::function<void()> after = nullptr; ///< checks what the run left behind
    bool on_terminal = false;              ///< standard input and output a terminal
};

void expect_rows(const std::vector<Row>& rows, const std::function<Outcome(const Row&)>& run) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome outcome = run(row);
        ASSERT_TRUE(outcome.status.has_value()) << "still running after the limit: " << outcome.err;
        EXPECT_EQ(*outcome.status, row.status) << outcome.err;
        EXPECT_EQ(outcome.err, row.err);
        if (row.after) {
            row.after();
        }
    }
}

const std::string kNoDisplay = "; play with --frontend terminal or headless, or name SDL's video "
                               "driver in SDL_VIDEODRIVER\n";

// A window is opened only on a display that answers, or on the driver the player names.
TEST_F(CommandLine, AWindowOpensOnADisplayThatAnswersOrOnANamedDriver) {
    const SilentXDisplay silent;
    ASSERT_FALSE(silent.name().empty()) << "no free X display number";
    const std::string prefs = (dir_ / "prefs").string();
    const std::vector<Row> rows = {
        {"--frontend window without a display",
         {"--frontend", "window", "--frames", "3", "--prefs", prefs}, {}, 2,
         "quillon: no display: DISPLAY and WAYLAND_DISPLAY are unset" + kNoDisplay},
        {"--window without a display", {"--window", "--frames", "3", "--prefs", prefs}, {}, 2,
         "quillon: no display: DISPLAY and WAYLAND_DISPLAY are unset" + kNoDisplay},
        {"--fullscreen on an X display nobody serves", {"--fullscreen", "--prefs", prefs},
         {{"DISPLAY", silent.name()}}, 2,
         "quillon: no display: nothing answers at DISPLAY=" + silent.name() + kNoDisplay},
        // Over the network the display is SDL's to reach, and SDL's drivers without one are
        // refused all the same.
        {"--window on a display over the network nobody serves", {"--window", "--prefs", prefs},
         {{"DISPLAY", "127.0.0.1" + silent.name()}, {"XDG_RUNTIME_DIR", dir_.string()}}, 2,
         "quillon: no display: SDL reaches none" + kNoDisplay},
        {"the driver named: SDL's dummy one",
         {"--fullscreen", "--frames", "3", "--fast", "--mute", "--prefs", prefs},
         {{"SDL_VIDEODRIVER", "dummy"}}, 0, ""},
        {"the driver named, beside a display nobody serves",
         {"--frontend", "window", "--frames", "3", "--fast", "--mute", "--prefs", prefs},
         {{"SDL_VIDEODRIVER", "dummy"}, {"DISPLAY", silent.name()}}, 0, ""},
    };
    expect_rows(rows, [this](const Row& row) { return run(row.args, row.env); });
}

// Unasked, the game plays in the terminal and then headless where no display answers; a flag
// of the window's in such a run is refused as it is with --frontend headless.
TEST_F(CommandLine, AFrontEndTheGameChoosesItselfRefusesTheWindowsFlagsAsANamedOneDoes) {
    const SilentXDisplay silent;
    ASSERT_FALSE(silent.name().empty()) << "no free X display number";
    const std::string prefs = (dir_ / "prefs").string();
    const std::string script = (dir_ / "menu.script").string();
    std::ofstream(script) << "wait-for MainMenuPanel\n";
    const std::string headless_without_display =
        " is for the window, and with no display (DISPLAY and WAYLAND_DISPLAY are unset) and no "
        "terminal this run is headless\n";
    const std::vector<Row> rows = {
        {"one round headless where the X display does not answer", {"--seed", "1", "--prefs", prefs},
         {{"DISPLAY", silent.name()}}, 0, ""},
        {"an input script", {"--input-script", script, "--prefs", prefs}, {}, 2,
         "quillon: --input-script" + headless_without_display},
        {"an input script on a terminal, the X display not answering",
         {"--input-script", script, "--prefs", prefs}, {{"DISPLAY", silent.name()}}, 2,
         "quillon: --input-script is for the window, and with no display (nothing answers at "
         "DISPLAY=" + silent.name() + ") this run is in the terminal\n",
         nullptr, true},
        {"a window size", {"--seed", "1", "--geometry", "800x600", "--prefs", prefs}, {}, 2,
         "quillon: --geometry" + headless_without_display},
        {"a screenshot folder", {"--screenshot-dir", (dir_ / "shots").string(), "--prefs", prefs}, {}, 2,
         "quillon: --screenshot-dir" + headless_without_display},
        {"the sound levels", {"--music-volume", "0.5", "--prefs", prefs}, {}, 2,
         "quillon: --music-volume" + headless_without_display},
        {"fast frames in a run --frames makes headless", {"--frames", "5", "--fast", "--prefs", prefs},
         {}, 2,
         "quillon: --fast is for the window, and --frames makes this run headless: add --window to "
         "play it in a window\n"},
        {"mute in an autoplayed run", {"--autoplay", "1", "--mute", "--prefs", prefs}, {}, 2,
         "quillon: --mute is for the window, and --autoplay makes this run headless: add --window "
         "to play it in a window\n"},
        {"the sound levels of a rendered run",
         {"--frames", "5", "--mute", "--render-audio", (dir_ / "take").string(), "--prefs", prefs},
         {}, 0, ""},
    };
    expect_rows(rows, [this](const Row& row) {
        Outcome outcome = run(row.args, row.env, row.on_terminal);
        // Errors of the game's own (no network) are log lines a headless run keeps on stderr.
        if (outcome.status == 0) {
            std::istringstream lines(outcome.err);
            outcome.err.clear();
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("quillon: ", 0) == 0) {
                    outcome.err += line + "\n";
                }
            }
        }
        return outcome;
    });
}

// Flags and values refused before anything starts, through the launcher and the game alike.
TEST_F(CommandLine, ABadCommandLineIsOneLineAndStatusTwoWhereverTheBadWordStands) {
    const std::string prefs = (dir_ / "prefs").string();
    const std::vector<Row> rows = {
        {"an unknown flag before --version", {"--bogus", "--version"}, {}, 2,
         "quillon: The following argument was not expected: --bogus\n"},
        {"an unknown flag after --help", {"--help", "--bogus"}, {}, 2,
         "quillon: The following argument was not expected: --bogus\n"},
        {"--version alone", {"--version"}, {}, 0, ""},
        {"an empty log file name", {"--log", "", "--frames", "1", "--prefs", prefs}, {}, 2,
         "quillon: --log: needs a name, not \"\"\n"},
        {"autoplay from the rewards screen", {"--autoplay", "1", "--scene", "1", "--prefs", prefs},
         {}, 2,
         "quillon: --autoplay plays its rounds from the classroom: it does not go with --scene 1\n"},
        {"a value that would clear the screen", {"--seed", "7\x1b[2J\r"}, {}, 2,
         "quillon: --seed: 7\\x1b[2J\\r is not in 0…18446744073709551615\n"},
        {"a log file name that would set the title",
         {"--log", (dir_ / "no-such-folder" / "a\x1b]0;x\x07").string(), "--frames", "1", "--prefs",
          prefs},
         {}, 2,
         "quillon: cannot open log file " + (dir_ / "no-such-folder").string() +
             "/a\\x1b]0;x\\x07: No such file or directory\n"},
    };
    expect_rows(rows, [this](const Row& row) {
        const Outcome outcome = run(row.args, row.env);
        if (row.args == std::vector<std::string>{"--version"}) {
            EXPECT_EQ(outcome.out, "quillon 0.1.0\n");
        }
        return outcome;
    });
}

// What the window's and the headless run's files are written as: where the command line names.
TEST_F(CommandLine, AScreenshotFolderIsMadeAndTheRenderedSoundWrittenAsNamed) {
    const std::string prefs = (dir_ / "prefs").string();
    const std::string script = (dir_ / "menu.script").string();
    std::ofstream(script) << "wait-for MainMenuPanel\nscreenshot menu\n";
    std::ofstream(dir_ / "a-file") << "not a folder";
    const fs::path shots = dir_ / "new" / "shots";
    const fs::path take = dir_ / "take";
    const std::map<std::string, std::string> dummy{{"SDL_VIDEODRIVER", "dummy"}};
    const std::vector<Row> rows = {
        {"a folder that is not there yet",
         {"--window", "--fast", "--mute", "--input-script", script, "--screenshot-dir", shots.string(),
          "--log", (dir_ / "log").string(), "--prefs", prefs},
         dummy, 0, "",
         [&] { EXPECT_TRUE(fs::is_regular_file(shots / "menu.bmp")) << "no picture in " << shots; }},
        {"a folder under a file",
         {"--window", "--fast", "--mute", "--input-script", script, "--screenshot-dir",
          (dir_ / "a-file" / "shots").string(), "--prefs", prefs},
         dummy, 2,
         "quillon: --screenshot-dir: cannot make the folder " + (dir_ / "a-file" / "shots").string() +
             ": Not a directory\n"},
        {"sound rendered into a file without .wav",
         {"--frontend", "headless", "--seed", "1", "--frames", "30", "--render-audio", take.string(),
          "--log", (dir_ / "log").string(), "--prefs", prefs},
         {}, 0, "",
         [&] {
             EXPECT_EQ(read(take).substr(0, 4), "RIFF");
             EXPECT_FALSE(fs::exists(take.string() + ".wav"));
         }},
    };
    expect_rows(rows, [this](const Row& row) { return run(row.args, row.env); });
}

} // namespace
