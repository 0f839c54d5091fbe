// The terminal as a host, on a pseudo-terminal of the test's own: start() takes the terminal
// (raw modes, the alternate screen, the first screen), frame() reads the keys, ticks and paints,
// stop() gives everything back. Time is a made-up clock that moves only when the loop waits, so
// every frame is exactly 1/60 s of game time. A reader thread drains what the game draws, so a
// full screen never blocks it.
//
// The signals run in a forked child that shares the test's pseudo-terminal: it dies of its
// signal, and the test then reads the terminal's modes and what was written to it.

#include "app/model/autoplay.hpp"
#include "app/model/round_review.hpp"
#include "app/terminal/terminal_frontend.hpp"
#include "platform/bullet_world.hpp"
#include "platform/engine.hpp"
#include "platform/frame_pacer.hpp"
#include "platform/game_object.hpp"
#include "platform/prefs_store.hpp"
#include "platform/random_source.hpp"
#include "platform/services.hpp"
#include "platform/ui_visibility.hpp"
#include "scenes/scenes.hpp"
#include "tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <pty.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

/// A pseudo-terminal: the game gets its device, the test holds the other end.
class Pty {
public:
    Pty(int cols, int rows) {
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, &size) != 0) {
            throw std::runtime_error("openpty failed");
        }
        name_ = name;
        reader_ = std::thread([this] { drain(); });
    }
    ~Pty() {
        done_ = true;
        reader_.join();
        ::close(slave_);
        ::close(master_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    const std::string& device() const { return name_; }

    /// Keys, as a player types them; returns once the terminal has them to read.
    void type(const std::string& keys) {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        pollfd in{slave_, POLLIN, 0};
        ASSERT_EQ(::poll(&in, 1, 5000), 1) << "the keys never reached the terminal";
    }

    /// A new size, told to curses as the terminal would tell it (the test's process has no
    /// controlling terminal for the kernel to signal).
    void resize(int cols, int rows) {
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
        ::ioctl(master_, TIOCSWINSZ, &size);
        ::raise(SIGWINCH);
    }

    termios modes() const {
        termios t{};
        ::tcgetattr(slave_, &t);
        return t;
    }
    bool canonical_with_echo() const {
        const termios t = modes();
        return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
    }

    /// What was written since the last look up to the end of `text`, once it has come (a
    /// failure after 5 s); the next look starts after it.
    std::string wait_for(std::string_view text) {
        std::unique_lock lock(mutex_);
        std::size_t at = std::string::npos;
        const bool came = arrived_.wait_for(lock, std::chrono::seconds(5), [&] {
            at = out_.find(text, seen_);
            return at != std::string::npos;
        });
        EXPECT_TRUE(came) << "the terminal never showed \"" << text << "\"";
        const std::size_t end = came ? at + text.size() : out_.size();
        std::string news = out_.substr(seen_, end - seen_);
        seen_ = end;
        return news;
    }

private:
    void drain() {
        char buf[4096];
        while (!done_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) {
                continue; // the bound lets the destructor end the thread
            }
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                std::lock_guard lock(mutex_);
                out_.append(buf, static_cast<std::size_t>(n));
                arrived_.notify_all();
            }
        }
    }

    int master_ = -1, slave_ = -1;
    std::string name_;
    std::thread reader_;
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string out_;
    std::size_t seen_ = 0;
};

/// Time that passes only when the loop waits: each wait goes to the deadline asked for.
class StepClock final : public terminal::LoopClock {
public:
    Clock::time_point now() override { return now_; }
    void wait_until(Clock::time_point deadline) override {
        deadlines.push_back(deadline);
        now_ = std::max(now_, deadline);
    }
    std::vector<Clock::time_point> deadlines;

private:
    Clock::time_point now_ = Clock::time_point{} + std::chrono::hours(1);
};

/// The terminal the tests play in: a known type, and no size from the environment.
void plain_environment() {
    ::setenv("TERM", "screen", 1);
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
}

/// The game on its main menu, unticked, with preferences in `prefs` (a file) or in memory.
struct Game {
    explicit Game(const std::filesystem::path& prefs = {}) {
        engine.set_log_sink(std::make_unique<platform::NullLogSink>());
        engine.set_random(std::make_unique<platform::SeededRandom>(7));
        if (prefs.empty()) {
            auto memory = std::make_unique<platform::MemoryPrefsStore>();
            memory_prefs = memory.get();
            engine.set_prefs(std::move(memory));
        } else {
            engine.set_prefs(std::make_unique<platform::FilePrefsStore>(prefs, [](std::string_view) {}));
        }
        engine.set_physics(std::make_unique<platform::BulletWorld>());
        scenes::register_all(engine);
        engine.load_scene(scenes::kClassroom);
    }
    bool shown(std::string_view name) const {
        const platform::GameObject* o = engine.find(name);
        return o != nullptr && platform::ui_visible(*o);
    }
    platform::Engine engine;
    platform::MemoryPrefsStore* memory_prefs = nullptr;
};

terminal::TerminalOptions options_for(const Pty& pty, StepClock& clock) {
    terminal::TerminalOptions o;
    o.device = pty.device();
    o.clock = &clock;
    o.quiet_log = false; // the engine's own sink stays
    return o;
}

/// Frames until `done`, at most `limit`; whether it came.
bool frames_until(terminal::TerminalHost& host, const std::function<bool()>& done, int limit) {
    for (int k = 0; k < limit; ++k) {
        if (done()) {
            return true;
        }
        if (!host.frame()) {
            return false;
        }
    }
    return done();
}

class TerminalHostTest : public ::testing::Test {
protected:
    void SetUp() override { plain_environment(); }
};

TEST_F(TerminalHostTest, StartTakesTheTerminalAndStopGivesItBack) {
    Pty pty(100, 30);
    StepClock clock;
    Game game;
    ASSERT_TRUE(pty.canonical_with_echo());
    {
        terminal::TerminalHost host(game.engine, options_for(pty, clock));
        ASSERT_TRUE(host.start());
        EXPECT_FALSE(pty.canonical_with_echo()) << "the game reads keys one at a time, unechoed";
        const std::string opened = pty.wait_for("GREMBLE QUILLON SCARY SCHOOL"); // the first screen
        EXPECT_NE(opened.find("\x1b[?1049h"), std::string::npos) << "in the alternate screen";
        const int saves = game.memory_prefs->saves();
        EXPECT_EQ(host.stop(), 0);
        EXPECT_EQ(game.memory_prefs->saves(), saves + 1) << "stop() saves what the game set";
        EXPECT_TRUE(pty.canonical_with_echo());
        pty.wait_for("\x1b[?1049l"); // out of the alternate screen
        EXPECT_FALSE(host.frame()) << "a stopped host plays no more";
    }
}

TEST_F(TerminalHostTest, EachFrameTicksTheGameOneFrameAndWaitsForTheNext) {
    Pty pty(100, 30);
    StepClock clock;
    Game game;
    terminal::TerminalHost host(game.engine, options_for(pty, clock));
    ASSERT_TRUE(host.start());
    const double after_start = game.engine.time();
    constexpr int kFrames = 30;
    for (int k = 0; k < kFrames; ++k) {
        ASSERT_TRUE(host.frame());
    }
    // Each frame's delta is the time since the last, and the clock only moved by the waits.
    EXPECT_NEAR(game.engine.time() - after_start, kFrames * platform::kFrame, 1e-6);
    ASSERT_EQ(clock.deadlines.size(), kFrames + 1u) << "one wait per frame, start's included";
    for (std::size_t k = 1; k < clock.deadlines.size(); ++k) {
        EXPECT_EQ(clock.deadlines[k] - clock.deadlines[k - 1], platform::kFramePeriod);
    }
    EXPECT_EQ(host.stop(), 0);
}

TEST_F(TerminalHostTest, KeysReachTheGameAndQuitAsksFirst) {
    Pty pty(100, 30);
    StepClock clock;
    Game game;
    terminal::TerminalHost host(game.engine, options_for(pty, clock));
    ASSERT_TRUE(host.start());
    ASSERT_TRUE(frames_until(host, [&] { return game.shown("StartButton"); }, 600));
    EXPECT_FALSE(frames_until(host, [&] { return game.shown("MathButton"); }, 60))
        << "the quizzes wait for Start";
    pty.type("s");
    EXPECT_TRUE(frames_until(host, [&] { return game.shown("MathButton"); }, 600))
        << "s pressed the Start button";

    pty.type("q");
    ASSERT_TRUE(host.frame()) << "q only asks";
    pty.wait_for("Quit Gremble Quillon Scary School?");
    pty.type("n");
    ASSERT_TRUE(host.frame()) << "n keeps playing";
    pty.type("q");
    ASSERT_TRUE(host.frame());
    pty.type("y");
    EXPECT_FALSE(host.frame()) << "y ends the run at this frame";
    EXPECT_FALSE(host.frame());
    EXPECT_EQ(host.stop(), 0);
}

TEST_F(TerminalHostTest, ATerminalTooSmallHoldsTheGameClockAndItsKeys) {
    Pty pty(70, 20);
    StepClock clock;
    Game game;
    terminal::TerminalHost host(game.engine, options_for(pty, clock));
    ASSERT_TRUE(host.start());
    pty.wait_for("needs a terminal of at least 80×24");
    for (int k = 0; k < 30; ++k) {
        ASSERT_TRUE(host.frame());
    }
    EXPECT_EQ(game.engine.frame(), 0u) << "held from the first frame";
    pty.type("s");
    ASSERT_TRUE(host.frame());

    pty.resize(100, 30);
    ASSERT_TRUE(host.frame());
    EXPECT_TRUE(frames_until(host, [&] { return game.shown("StartButton"); }, 600));
    EXPECT_FALSE(frames_until(host, [&] { return game.shown("MathButton"); }, 120))
        << "the s typed while held never reached the game";
    EXPECT_EQ(host.stop(), 0);
}

TEST_F(TerminalHostTest, TheBellRingsForASoundOnlyWhenAskedFor) {
    for (const bool bell : {false, true}) {
        SCOPED_TRACE(bell ? "bell" : "no bell");
        Pty pty(100, 30);
        StepClock clock;
        Game game;
        terminal::TerminalOptions options = options_for(pty, clock);
        options.bell = bell;
        terminal::TerminalHost host(game.engine, options);
        ASSERT_TRUE(host.start());
        // The menu's music starts with the scene: a sound, so a bell.
        ASSERT_TRUE(frames_until(host, [&] { return game.shown("StartButton"); }, 600));
        pty.type("s");
        ASSERT_TRUE(frames_until(host, [&] { return game.shown("MathButton"); }, 600));
        EXPECT_EQ(host.stop(), 0);
        const std::string all = pty.wait_for("\x1b[?1049l"); // all of it, to the screen's end
        EXPECT_EQ(all.find('\a') != std::string::npos, bell);
    }
}

TEST_F(TerminalHostTest, StopWritesTheFramesFiguresWhereAsked) {
    tests::TempFolder folder("terminal-host");
    Pty pty(100, 30);
    StepClock clock;
    Game game;
    terminal::TerminalOptions options = options_for(pty, clock);
    options.stats_file = (folder.path() / "figures").string();
    terminal::TerminalHost host(game.engine, options);
    ASSERT_TRUE(host.start());
    for (int k = 0; k < 119; ++k) {
        ASSERT_TRUE(host.frame());
    }
    EXPECT_EQ(host.stop(), 0);
    std::ifstream in(options.stats_file);
    std::map<std::string, double> figures;
    std::string name;
    double value = 0;
    while (in >> name >> value) {
        figures[name] = value;
    }
    for (const char* key : {"first_screen_ms", "frames", "seconds", "fps", "cpu_percent",
                            "cpu_ms_per_frame", "slowest_frame_ms", "lowest_window_fps",
                            "longest_frame_ms", "run_fps"}) {
        EXPECT_TRUE(figures.contains(key)) << key;
    }
    EXPECT_EQ(figures["frames"], 120) << "start's frame and 119 more";
    EXPECT_NEAR(figures["fps"], 60, 1) << "paced at 60 a second on the loop's clock";
    EXPECT_EQ(figures["first_screen_ms"], 0) << "the made-up clock stood still until the first wait";
}

TEST_F(TerminalHostTest, ATerminalThatCannotBeOpenedIsSaidAndGivesTwo) {
    StepClock clock;
    Game game;
    terminal::TerminalOptions options;
    options.device = "/nonexistent/tty";
    options.clock = &clock;
    options.quiet_log = false;
    terminal::TerminalHost host(game.engine, options);
    EXPECT_FALSE(host.start());
    EXPECT_FALSE(host.frame());
    testing::internal::CaptureStderr();
    EXPECT_EQ(host.stop(), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot open the terminal /nonexistent/tty"),
              std::string::npos);
}

TEST_F(TerminalHostTest, TheReviewOpensWithVAtTheRoundsEndAndEscClosesIt) {
    Pty pty(100, 30);
    StepClock clock;
    Game game;
    app::RoundWatch watch(game.engine);
    terminal::TerminalOptions options = options_for(pty, clock);
    options.watch = &watch;
    terminal::TerminalHost host(game.engine, options);
    ASSERT_TRUE(host.start());
    app::AutoplayOptions play;
    play.quiz = app::QuizChoice::Math;
    play.answers = app::AnswerChoice::Right;
    play.rewards_every = 0;
    // The autoplayer plays the round as an input source: its presses and taps go through the
    // host's router, as the keyboard's do.
    app::AutoplaySource source(game.engine, play);
    while (source.poll(host)) {
        ASSERT_TRUE(host.frame());
    }
    ASSERT_EQ(source.rounds().size(), 1u);
    ASSERT_NE(watch.last_round(), nullptr);
    ASSERT_TRUE(frames_until(host, [&] { return game.shown("WinPanel"); }, 600));
    ASSERT_TRUE(host.frame());
    pty.wait_for("v review"); // the keys line offers it
    pty.type("v");
    ASSERT_TRUE(host.frame());
    pty.wait_for("Round review");
    pty.wait_for("Esc back to the end panel");
    pty.type("\x1b");
    ASSERT_TRUE(host.frame());
    ASSERT_TRUE(host.frame());
    pty.wait_for("v review"); // the end panel is back
    EXPECT_EQ(host.stop(), 0);
}

/// Plays `polls` frames doing nothing, then fails as a stuck player would.
class FailingSource final : public app::InputSource {
public:
    explicit FailingSource(int polls) : left_(polls) {}
    bool poll(app::Host&) override {
        if (left_-- == 0) {
            throw std::runtime_error("the player got stuck");
        }
        return true;
    }

private:
    int left_;
};

TEST_F(TerminalHostTest, RunPlaysAnInputSourceToItsEndAndGivesTheTerminalBack) {
    {
        Pty pty(100, 30);
        StepClock clock;
        Game game;
        app::AutoplayOptions play;
        play.quiz = app::QuizChoice::Capitals;
        play.rewards_every = 0;
        app::AutoplaySource source(game.engine, play);
        terminal::TerminalOptions options = options_for(pty, clock);
        options.source = &source;
        EXPECT_EQ(terminal::run(game.engine, options), 0);
        EXPECT_EQ(source.rounds().size(), 1u) << "the run ends when the source has played";
        EXPECT_TRUE(pty.canonical_with_echo());
    }
    {
        SCOPED_TRACE("a source that fails");
        Pty pty(100, 30);
        StepClock clock;
        Game game;
        FailingSource source(5);
        terminal::TerminalOptions options = options_for(pty, clock);
        options.source = &source;
        EXPECT_THROW(terminal::run(game.engine, options), std::runtime_error);
        EXPECT_TRUE(pty.canonical_with_echo()) << "the terminal is back before the error is said";
        EXPECT_GE(game.memory_prefs->saves(), 1);
        EXPECT_EQ(game.engine.frame(), 6u) << "start's frame and five more";
    }
}

// --- signals, in a child that shares the test's terminal --------------------------------------

/// Plays a few frames on `pty`, sends itself `signal` and plays on until the host says the run is
/// over; then stops. Runs in the death test's child.
void play_until_signalled(const Pty& pty, int signal, const std::filesystem::path& prefs) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    StepClock clock;
    Game game(prefs);
    terminal::TerminalHost host(game.engine, options_for(pty, clock));
    if (!host.start()) {
        std::_Exit(3);
    }
    for (int k = 0; k < 10; ++k) {
        host.frame();
    }
    game.engine.prefs().set_int("Character", 2);
    std::raise(signal);
    int more = 0;
    while (host.frame()) {
        if (++more > 1) {
            std::_Exit(4); // the frame after a stop signal must end the run
        }
    }
    host.stop();
    std::_Exit(5); // stop() dies of a stop signal, and a crash signal never lets it get here
}

class TerminalHostSignals : public TerminalHostTest {
protected:
    void SetUp() override {
        TerminalHostTest::SetUp();
        GTEST_FLAG_SET(death_test_style, "fast"); // the child shares the test's terminal
    }
};

TEST_F(TerminalHostSignals, AStopSignalEndsTheRunKeepsThePrefsAndIsRaisedOnceTheTerminalIsBack) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        tests::TempFolder folder("terminal-host-signal");
        const std::filesystem::path prefs = folder.path() / "preferences";
        Pty pty(100, 30);
        EXPECT_EXIT(play_until_signalled(pty, signal, prefs), testing::KilledBySignal(signal), "");
        EXPECT_TRUE(pty.canonical_with_echo());
        pty.wait_for("\x1b[?1049l");
        std::ifstream in(prefs);
        std::stringstream kept;
        kept << in.rdbuf();
        EXPECT_NE(kept.str().find("Character=2"), std::string::npos) << "saved before dying";
    }
}

TEST_F(TerminalHostSignals, ACrashSignalGivesTheTerminalBackAndDiesOfIt) {
    for (const int signal : {SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(strsignal(signal));
        Pty pty(100, 30);
        EXPECT_EXIT(play_until_signalled(pty, signal, {}), testing::KilledBySignal(signal), "");
        EXPECT_TRUE(pty.canonical_with_echo()) << "the saved modes were put back";
        pty.wait_for("\x1b[?1049h");
        pty.wait_for("\x1b[?1049l"); // the reset sequence left the alternate screen
    }
}

} // namespace
