// The game in real windows, as separate processes: a seeded round played by an input script on
// an Xvfb display this test starts (and stops) itself, whose screenshots, written by the game
// from its own frames, must show different things and none of them blank; the same round on
// SDL's dummy video driver with its dummy sound device; and real X input through xdotool — a
// click on the start button, a resize that keeps the picture's shape, Ctrl+Q to quit — with no
// sound device at all, which the game must say once and carry on.
//
// This is the one place real time passes in the tests: the game runs in --fast fixed steps
// where a script drives it, and the waits here poll for processes and files.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::vector<std::string> kShots{"main-menu", "question", "reaction", "dance", "throw",
                                      "win",       "review",   "rewards",  "jump-scare"};

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((fs::path(dir) / program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

/// A child process of this test, ended by its id.
class Process {
public:
    /// Starts `argv` with `env` added to this environment and its output in the given files.
    Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const fs::path& out, const fs::path& err) {
        pid_ = fork();
        if (pid_ == 0) {
            for (const auto& [k, v] : env) {
                setenv(k.c_str(), v.c_str(), 1);
            }
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(o, 1);
            dup2(e, 2);
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            std::vector<char*> args;
            for (const std::string& a : argv) {
                args.push_back(const_cast<char*>(a.c_str()));
            }
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { stop(); }

    /// The exit status once it has ended within `limit`, else nullopt (and it runs on).
    std::optional<int> wait(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (!status_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (Clock::now() > end) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(10ms);
        }
        return status_;
    }
    bool running() { return !wait(0ms).has_value(); }
    void stop() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGTERM);
            if (!wait(3000ms)) {
                kill(pid_, SIGKILL);
                wait(3000ms);
            }
        }
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

/// An Xvfb server on the first free display number this test can take, stopped at the end.
class Xvfb {
public:
    explicit Xvfb(const fs::path& dir) {
        for (int n = 90 + static_cast<int>(getpid() % 100); n < 400; ++n) {
            const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(n);
            const fs::path lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (fs::exists(socket) || fs::exists(lock)) {
                continue;
            }
            auto server = std::make_unique<Process>(
                std::vector<std::string>{"Xvfb", ":" + std::to_string(n), "-screen", "0", "1024x768x24",
                                         "-nolisten", "tcp"},
                std::map<std::string, std::string>{}, dir / "xvfb.out", dir / "xvfb.err");
            const auto deadline = Clock::now() + 5s;
            while (Clock::now() < deadline && server->running() && !fs::exists(socket)) {
                std::this_thread::sleep_for(20ms);
            }
            if (server->running() && fs::exists(socket)) {
                display_ = ":" + std::to_string(n);
                server_ = std::move(server);
                return;
            }
        }
    }
    const std::string& display() const { return display_; }

private:
    std::string display_;
    std::unique_ptr<Process> server_;
};

// ---- screenshots --------------------------------------------------------------------------

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb; // 0xRRGGBB, top row first
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

/// An uncompressed 24- or 32-bit BMP, as SDL_SaveBMP writes them.
std::optional<Picture> load_bmp(const fs::path& p) {
    const std::string d = read(p);
    const auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) {
            v = (v << 8) | static_cast<unsigned char>(d[at + static_cast<std::size_t>(i)]);
        }
        return v;
    };
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') {
        return std::nullopt;
    }
    const std::uint32_t offset = u32(10);
    const auto width = static_cast<std::int32_t>(u32(18));
    const auto height = static_cast<std::int32_t>(u32(22));
    const int bpp = static_cast<unsigned char>(d[28]) | (static_cast<unsigned char>(d[29]) << 8);
    if ((bpp != 24 && bpp != 32) || width <= 0 || height == 0) {
        return std::nullopt;
    }
    Picture pic;
    pic.width = width;
    pic.height = std::abs(height);
    const std::size_t row_bytes = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bpp) / 8 + 3) / 4 * 4;
    if (d.size() < offset + row_bytes * static_cast<std::size_t>(pic.height)) {
        return std::nullopt;
    }
    for (int y = 0; y < pic.height; ++y) {
        const int row = height > 0 ? pic.height - 1 - y : y;
        const std::size_t base = offset + static_cast<std::size_t>(row) * row_bytes;
        for (int x = 0; x < width; ++x) {
            const std::size_t px = base + static_cast<std::size_t>(x * bpp / 8);
            const auto b = static_cast<unsigned char>(d[px]);
            const auto g = static_cast<unsigned char>(d[px + 1]);
            const auto r = static_cast<unsigned char>(d[px + 2]);
            pic.rgb.push_back((std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b);
        }
    }
    return pic;
}

/// How many colours it has, and how much its brightness varies (standard deviation, 0…255).
std::pair<std::size_t, double> variety(const Picture& p) {
    std::set<std::uint32_t> colours;
    double sum = 0, squares = 0;
    for (const std::uint32_t c : p.rgb) {
        colours.insert(c);
        const double l = ((c >> 16) & 255) * 0.3 + ((c >> 8) & 255) * 0.59 + (c & 255) * 0.11;
        sum += l;
        squares += l * l;
    }
    const double n = static_cast<double>(p.rgb.size());
    return {colours.size(), std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)))};
}

/// Mean difference of two pictures of one size, per channel, 0…255.
double difference(const Picture& a, const Picture& b) {
    double total = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        for (const int shift : {16, 8, 0}) {
            total += std::abs(static_cast<int>((a.rgb[i] >> shift) & 255) -
                              static_cast<int>((b.rgb[i] >> shift) & 255));
        }
    }
    return total / (3.0 * static_cast<double>(a.rgb.size()));
}

// ---- the game -----------------------------------------------------------------------------

class WindowRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quillon-window-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "shots");
    }
    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(dir_);
        }
    }

    std::map<std::string, std::string> environment(std::map<std::string, std::string> extra) const {
        extra["LSAN_OPTIONS"] = "suppressions=" QUILLON_LSAN_SUPPRESSIONS;
#if defined(__SANITIZE_ADDRESS__)
        // The GL drivers unload before the leak check, so what they keep cannot be told from
        // the game's own: under the sanitizers, draw with SDL's software renderer on plain X.
        if (extra.count("DISPLAY") != 0) {
            extra["SDL_RENDER_DRIVER"] = "software";
            extra["SDL_FRAMEBUFFER_ACCELERATION"] = "0";
        }
#endif
        extra["XDG_CONFIG_HOME"] = (dir_ / "config").string(); // no settings file of the user's
        extra["QUILLON_FRAME_STATS"] = (dir_ / "stats").string();
        return extra;
    }
    std::vector<std::string> scripted_round() const {
        return {QUILLON_BINARY, "--frontend", "window", "--fast", "--seed", "5", "--geometry", "480x270",
                "--input-script", QUILLON_ROUND_SCRIPT, "--screenshot-dir", (dir_ / "shots").string(),
                "--prefs", (dir_ / "prefs").string(), "--log", (dir_ / "log").string(), "--trace"};
    }
    /// Plays the scripted round to its end; returns the pictures it took.
    std::map<std::string, Picture> play_round(const std::map<std::string, std::string>& env,
                                              bool mute) {
        std::vector<std::string> argv = scripted_round();
        if (mute) {
            argv.emplace_back("--mute");
        }
        Process game(argv, environment(env), dir_ / "trace", dir_ / "stderr");
        const std::optional<int> status = game.wait(std::chrono::milliseconds(90'000));
        EXPECT_TRUE(status.has_value()) << "the round did not end";
        EXPECT_EQ(status.value_or(-1), 0) << read(dir_ / "stderr");
        std::map<std::string, Picture> shots;
        for (const std::string& name : kShots) {
            const auto pic = load_bmp(dir_ / "shots" / (name + ".bmp"));
            EXPECT_TRUE(pic.has_value()) << name << ".bmp is missing or unreadable";
            if (pic) {
                EXPECT_EQ(pic->width, 480) << name;
                EXPECT_EQ(pic->height, 270) << name;
                shots.emplace(name, *pic);
            }
        }
        return shots;
    }
    std::string stat(const std::string& key) const {
        std::istringstream in(read(dir_ / "stats"));
        std::string k, v;
        while (in >> k >> v) {
            if (k == key) {
                return v;
            }
        }
        return "";
    }
    std::size_t log_lines_with(const std::string& text) const {
        std::istringstream in(read(dir_ / "log"));
        std::size_t n = 0;
        for (std::string line; std::getline(in, line);) {
            n += line.find(text) != std::string::npos;
        }
        return n;
    }

    fs::path dir_;
};

void expect_distinct_and_not_blank(const std::map<std::string, Picture>& shots) {
    for (const auto& [name, pic] : shots) {
        const auto [colours, spread] = variety(pic);
        EXPECT_GE(colours, 12u) << name << " is all but blank"; // pictures are pixel art
        EXPECT_GT(spread, 12.0) << name << " is all but flat";
    }
    for (auto a = shots.begin(); a != shots.end(); ++a) {
        for (auto b = std::next(a); b != shots.end(); ++b) {
            EXPECT_GT(difference(a->second, b->second), 6.0) << a->first << " and " << b->first << " look the same";
        }
    }
}

/// The index in `trace` of the first line holding every part of `parts`, after `from`.
std::size_t line_of(const std::vector<std::string>& trace, std::initializer_list<std::string> parts,
                    std::size_t from = 0) {
    for (std::size_t i = from; i < trace.size(); ++i) {
        if (std::all_of(parts.begin(), parts.end(),
                        [&](const std::string& p) { return trace[i].find(p) != std::string::npos; })) {
            return i;
        }
    }
    return trace.size();
}

TEST_F(WindowRun, AScriptedRoundUnderXvfbShowsEveryStepInItsOwnPicture) {
    if (!on_path("Xvfb")) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    Xvfb x(dir_);
    ASSERT_FALSE(x.display().empty()) << "no free display for Xvfb";
    const auto shots = play_round({{"DISPLAY", x.display()}}, true);
    ASSERT_EQ(shots.size(), kShots.size());
    expect_distinct_and_not_blank(shots);
    EXPECT_EQ(stat("video_driver"), "x11");

    // The journal of the round, in the order the round went.
    std::vector<std::string> trace;
    std::istringstream in(read(dir_ / "trace"));
    for (std::string line; std::getline(in, line);) {
        trace.push_back(line);
    }
    std::size_t at = 0;
    for (const auto& step : std::vector<std::vector<std::string>>{
             {"button-pressed \"StartButton\""},
             {"ad-requested"},
             {"button-pressed \"MathButton\""},
             {"button-pressed \"uiMenuBtn\""},
             {"activated \"PausePanel\""},
             {"button-pressed \"ResumeButton\""},
             {"tapped \"Bubble 1."},
             {"trigger-set \"Quillon\" \"ruler_slap\""},
             {"camera-enabled \"ReactionCamera1\""},
             {"particles-played \"HitFX\""},
             {"button-pressed \"uiMenuBtn\""},
             {"activated \"PausePanel\""},
             {"button-pressed \"ResumeButton\""},
             {"trigger-set \"Quillon\" \"dab\""},
             {"camera-enabled \"ThrowCamera\""},
             {"trigger-set \"Quillon\" \"throw\""},
             {"trigger-set \"WinPanel\" \"go\""},
             {"button-pressed \"WinRewards\""},
             {"scene-loaded", "\"1\""},
             {"button-pressed \"Character 2 Button\""},
             {"scene-loaded", "\"2\""},
             {"button-pressed \"JumpscareButton\""},
         }) {
        const std::size_t found = step.size() == 1 ? line_of(trace, {step[0]}, at)
                                                   : line_of(trace, {step[0], step[1]}, at);
        ASSERT_LT(found, trace.size()) << "no " << step[0] << " after line " << at;
        at = found + 1;
    }

    // By the journal: the paused bubble click and key went nowhere, the second lesson and the
    // second skip were dropped.
    const auto count = [&trace](const std::string& part) {
        return std::count_if(trace.begin(), trace.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    const std::size_t paused = line_of(trace, {"activated \"PausePanel\""});
    const std::size_t resumed = line_of(trace, {"button-pressed \"ResumeButton\""});
    ASSERT_LT(paused, resumed);
    for (std::size_t i = paused; i < resumed; ++i) {
        EXPECT_EQ(trace[i].find("tapped"), std::string::npos) << "while paused: " << trace[i];
    }
    EXPECT_EQ(count("tapped \"Bubble 1."), 1);
    EXPECT_EQ(count("button-pressed \"CapitalsButton\""), 0);
    EXPECT_EQ(count("button-pressed \"MathButton\""), 1);
    EXPECT_EQ(count("trigger-set \"Question 1 Panel\" \"show\""), 1);
    EXPECT_EQ(count("trigger-set \"Question 2 Panel\" \"show\""), 1);
    EXPECT_EQ(count("button-pressed \"SkipButton\""), 6) << "one a question, none twice";
    // The review held the click on Restart behind it and the Esc that closed it: the round was
    // not restarted nor paused at its end, and the rewards were reached through the end panel.
    EXPECT_EQ(count("button-pressed \"WinRestart\""), 0);
    const std::size_t won = line_of(trace, {"trigger-set \"WinPanel\" \"go\""});
    const std::size_t rewards = line_of(trace, {"button-pressed \"WinRewards\""});
    ASSERT_LT(won, rewards);
    for (std::size_t i = won; i < rewards; ++i) {
        EXPECT_EQ(trace[i].find("button-pressed"), std::string::npos) << "behind the review: " << trace[i];
    }
}

TEST_F(WindowRun, TheSameRoundRunsToItsEndOnTheDummyDrivers) {
    const auto shots = play_round({{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}}, false);
    ASSERT_EQ(shots.size(), kShots.size());
    expect_distinct_and_not_blank(shots);
    EXPECT_EQ(stat("video_driver"), "dummy");
    EXPECT_EQ(log_lines_with("No audio device"), 0u) << "the dummy sound device opens";
    EXPECT_EQ(stat("frames").empty(), false);
}

/// Runs xdotool; returns its standard output, or "" when it failed.
std::string xdotool(const std::string& display, const std::vector<std::string>& args, const fs::path& dir) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    Process p(argv, {{"DISPLAY", display}}, dir / "xdotool.out", dir / "xdotool.err");
    const auto status = p.wait(10'000ms);
    return status == 0 ? read(dir / "xdotool.out") : "";
}

TEST_F(WindowRun, RealClicksAndKeysReachTheGameAndAResizeKeepsThePictureShape) {
    if (!on_path("Xvfb") || !on_path("xdotool")) {
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    }
    Xvfb x(dir_);
    ASSERT_FALSE(x.display().empty()) << "no free display for Xvfb";
    // Real time, real input, and a sound driver that is not there.
    Process game({QUILLON_BINARY, "--frontend", "window", "--seed", "3", "--geometry", "640x360",
                  "--screenshot-dir", (dir_ / "shots").string(), "--prefs", (dir_ / "prefs").string(),
                  "--log", (dir_ / "log").string(), "--trace"},
                 environment({{"DISPLAY", x.display()}, {"SDL_AUDIODRIVER", "no-such-driver"}}),
                 dir_ / "trace", dir_ / "stderr");
    std::string id = xdotool(x.display(), {"search", "--sync", "--name", "Gremble Quillon"}, dir_);
    id = id.substr(0, id.find('\n'));
    ASSERT_FALSE(id.empty()) << "the window did not appear: " << read(dir_ / "stderr");

    const auto until = [&](const std::function<bool()>& done) {
        const auto deadline = Clock::now() + 15s;
        while (!done() && Clock::now() < deadline && game.running()) {
            std::this_thread::sleep_for(20ms);
        }
        return done();
    };
    // The start button's middle: canvas (500, 495) in a 640 × 360 picture. The menu's first
    // frames come after the scene is built, so keep clicking until the game has it.
    const auto pressed = [&] { return read(dir_ / "trace").find("button-pressed \"StartButton\"") != std::string::npos; };
    ASSERT_TRUE(until([&] {
        xdotool(x.display(), {"mousemove", "--window", id, "320", "178", "click", "1"}, dir_);
        return pressed();
    })) << read(dir_ / "stderr");

    // A square window: the picture keeps its shape, with bars above and below.
    xdotool(x.display(), {"windowsize", "--sync", id, "480", "480"}, dir_);
    xdotool(x.display(), {"windowfocus", "--sync", id}, dir_);
    const auto shot = [&]() -> std::optional<fs::path> {
        for (const auto& e : fs::directory_iterator(dir_ / "shots")) {
            return e.path();
        }
        return std::nullopt;
    };
    ASSERT_TRUE(until([&] {
        xdotool(x.display(), {"mousemove", "--window", id, "240", "240", "key", "F12"}, dir_);
        std::this_thread::sleep_for(100ms);
        return shot().has_value();
    }));
    std::this_thread::sleep_for(200ms); // let the file be written out
    const auto pic = load_bmp(*shot());
    ASSERT_TRUE(pic.has_value());
    ASSERT_EQ(pic->width, 480);
    ASSERT_EQ(pic->height, 480);
    // 480 wide at 16:9 is 270 high: 105 rows of bar above and below.
    for (const int y : {0, 50, 100, 380, 430, 479}) {
        EXPECT_EQ(pic->at(240, y), 0u) << "row " << y << " is not a bar";
    }
    const auto [colours, spread] = variety(*pic);
    EXPECT_GT(colours, 40u);

    xdotool(x.display(), {"key", "ctrl+q"}, dir_);
    const auto status = game.wait(10'000ms);
    ASSERT_TRUE(status.has_value()) << "Ctrl+Q did not end the game";
    EXPECT_EQ(*status, 0) << read(dir_ / "stderr");
    EXPECT_EQ(log_lines_with("No audio device"), 1u) << read(dir_ / "log");
    EXPECT_NE(read(dir_ / "trace").find("prefs-saved"), std::string::npos) << "a normal quit saves";
}

/// Runs xprop on the window `id`; returns its standard output, or "" when it failed.
std::string xprop(const std::string& display, const std::string& id,
                  const std::vector<std::string>& args, const fs::path& dir) {
    std::vector<std::string> argv{"xprop", "-id", id};
    argv.insert(argv.end(), args.begin(), args.end());
    Process p(argv, {{"DISPLAY", display}}, dir / "xprop.out", dir / "xprop.err");
    const auto status = p.wait(10'000ms);
    return status == 0 ? read(dir / "xprop.out") : "";
}

/// The value of `key` in the desktop entry, or "".
std::string desktop_entry_value(const std::string& key) {
    std::istringstream entry(read(QUILLON_DESKTOP_ENTRY));
    std::string line;
    while (std::getline(entry, line)) {
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return "";
}

TEST_F(WindowRun, TheDesktopSeesTheLaunchersClassAndTheTeachersHeadOnTheWindow) {
    if (!on_path("Xvfb") || !on_path("xdotool") || !on_path("xprop")) {
        GTEST_SKIP() << "Xvfb, xdotool or xprop is not installed";
    }
    const std::string wm_class = desktop_entry_value("StartupWMClass");
    ASSERT_FALSE(wm_class.empty()) << "the desktop entry names no StartupWMClass";
    Xvfb x(dir_);
    ASSERT_FALSE(x.display().empty()) << "no free display for Xvfb";
    Process game({QUILLON_BINARY, "--frontend", "window", "--seed", "3", "--mute", "--prefs",
                  (dir_ / "prefs").string(), "--log", (dir_ / "log").string()},
                 environment({{"DISPLAY", x.display()}}), dir_ / "out", dir_ / "stderr");
    std::string id = xdotool(x.display(), {"search", "--sync", "--name", "Gremble Quillon"}, dir_);
    id = id.substr(0, id.find('\n'));
    ASSERT_FALSE(id.empty()) << "the window did not appear: " << read(dir_ / "stderr");

    EXPECT_EQ(xprop(x.display(), id, {"WM_CLASS"}, dir_),
              "WM_CLASS(STRING) = \"" + wm_class + "\", \"" + wm_class + "\"\n");
    // The icon's first numbers are its width and height, then one ARGB word a pixel from the
    // top left: the corner is see-through, the backdrop beside the head is the drawing's purple.
    std::istringstream icon(xprop(x.display(), id, {"-notype", "32c", "_NET_WM_ICON"}, dir_));
    std::string name;
    icon >> name;
    ASSERT_EQ(name, "_NET_WM_ICON") << "the window has no icon";
    std::vector<std::uint32_t> words;
    for (std::string w; icon >> w;) {
        if (w == "=") {
            continue;
        }
        words.push_back(static_cast<std::uint32_t>(std::stoul(w.substr(0, w.find(',')))));
    }
    ASSERT_GE(words.size(), 2u);
    const std::uint32_t size = words[0];
    EXPECT_EQ(words[1], size);
    ASSERT_EQ(words.size(), 2 + size * size);
    const auto argb = [&](std::uint32_t x_px, std::uint32_t y_px) {
        return words[2 + y_px * size + x_px];
    };
    EXPECT_EQ(argb(0, 0) >> 24, 0u) << "the corner is see-through";
    EXPECT_EQ(argb(size * 6 / 64, size / 2), 0xff3a2860u) << "the backdrop's purple";
    EXPECT_EQ(argb(size * 26 / 64, size * 29 / 64), 0xffc8141eu) << "an eye's red";

    xdotool(x.display(), {"key", "--window", id, "ctrl+q"}, dir_);
    if (!game.wait(10'000ms)) {
        game.stop();
    }
}

TEST_F(WindowRun, AVirtualDisplayIsDrawnWithoutGlAndLooksTheSameAsWithIt) {
    if (!on_path("Xvfb")) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    Xvfb x(dir_);
    ASSERT_FALSE(x.display().empty()) << "no free display for Xvfb";
    {
        std::ofstream script(dir_ / "menu.script");
        script << "wait-for MainMenuPanel\nwait 0.3\nscreenshot menu\n";
    }
    struct Row {
        std::string name;
        std::map<std::string, std::string> env;
        std::string renderer;
        bool gl_loaded;
    };
    std::vector<Row> rows{{"default", {}, "software", false}};
#if !defined(__SANITIZE_ADDRESS__) // the sanitizers' runs draw in software whatever is asked
    rows.push_back({"asked-for-gl", {{"SDL_RENDER_DRIVER", "opengl"}}, "opengl", true});
#endif
    std::map<std::string, Picture> menus;
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::create_directories(dir_ / row.name);
        row.env["DISPLAY"] = x.display();
        row.env["LD_DEBUG"] = "files"; // the loader names every library it maps, on stderr
        Process game({QUILLON_BINARY, "--frontend", "window", "--fast", "--mute", "--seed", "5",
                      "--geometry", "480x270", "--input-script", (dir_ / "menu.script").string(),
                      "--screenshot-dir", (dir_ / row.name).string(), "--prefs", (dir_ / "prefs").string(),
                      "--log", (dir_ / "log").string()},
                     environment(row.env), dir_ / "trace", dir_ / "stderr");
        const std::optional<int> status = game.wait(20'000ms);
        ASSERT_TRUE(status.has_value()) << "the run did not end";
        ASSERT_EQ(*status, 0) << read(dir_ / "stderr");
        EXPECT_EQ(stat("renderer"), row.renderer);
        EXPECT_EQ(read(dir_ / "stderr").find("file=libGL.so") != std::string::npos, row.gl_loaded);
        const auto pic = load_bmp(dir_ / row.name / "menu.bmp");
        ASSERT_TRUE(pic.has_value());
        const auto [colours, spread] = variety(*pic);
        EXPECT_GT(colours, 40u);
        EXPECT_GT(spread, 12.0);
        menus.emplace(row.name, *pic);
    }
    if (menus.size() == 2) {
        // The same menu, drawn two ways: edges land a pixel apart and text is sharper in
        // software, but the colours and every layer are the same (a swapped channel or a
        // missing picture is past 20).
        EXPECT_LT(difference(menus.at("default"), menus.at("asked-for-gl")), 8.0);
    }
}

} // namespace
