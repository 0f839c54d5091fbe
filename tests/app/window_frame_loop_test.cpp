// The window front end a frame at a time, as a page's loop runs it: it opens, presents a frame
// a call, tells where the player can tap (the buttons and bubbles on show, in window
// coordinates), and pauses the game when the page is hidden, through the same pause a lost
// focus gives. On SDL's dummy video driver, in fixed steps of the engine's clock.

#include "app/model/frame_model.hpp"
#include "app/window/overlays.hpp"
#include "app/window/sdl_sound.hpp"
#include "app/window/window_frontend.hpp"
#include "scenes/player_choices.hpp"
#include "scenes/scene_names.hpp"
#include "window_fixture.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using window_test::Classroom;
namespace names = scenes::names;

constexpr int kWidth = 800;
constexpr int kHeight = 450;

window::WindowOptions options() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    window::WindowOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.fast = true; // fixed steps of 1/60 s, no waiting
    o.audio.mute = true;
    return o;
}

const window::TapTarget* named(const std::vector<window::TapTarget>& targets, std::string_view name) {
    for (const window::TapTarget& t : targets) {
        if (t.name == name) {
            return &t;
        }
    }
    return nullptr;
}

/// Runs frames until `name` can be tapped; fails the test after a minute of game time.
const window::TapTarget* frames_until(window::FrameLoop& loop, std::vector<window::TapTarget>& targets,
                                      std::string_view name) {
    for (int i = 0; i < 3600; ++i) {
        targets = loop.targets();
        if (const window::TapTarget* t = named(targets, name)) {
            return t;
        }
        EXPECT_TRUE(loop.frame());
    }
    ADD_FAILURE() << "never tappable: " << name;
    return nullptr;
}

/// Presses a button the way a tap on it would end up: the engine's press of the scene's button.
void press(Classroom& room, window::FrameLoop& loop, std::string_view name) {
    room.engine.press(room.engine.find(name)->require_component<platform::Button>());
    loop.frame();
}

/// From the title, Start and Math, frame by frame, until question 1's Go button is a target.
void open_math(Classroom& room, window::FrameLoop& loop, std::vector<window::TapTarget>& targets) {
    ASSERT_NE(frames_until(loop, targets, names::kStartButton), nullptr);
    press(room, loop, names::kStartButton);
    ASSERT_NE(frames_until(loop, targets, names::kMathButton), nullptr);
    press(room, loop, names::kMathButton);
    ASSERT_NE(frames_until(loop, targets, names::go_button(1)), nullptr);
}

TEST(WindowFrameLoop, PresentsAFrameACallAndTellsWhereTheTitlesButtonsAre) {
    Classroom room;
    window::FrameLoop loop(room.engine, options());
    ASSERT_TRUE(loop.open());
    EXPECT_EQ(loop.frames_presented(), 0) << "the opening colour is not a frame of the game";
    // A fast run draws one frame in four (each frame still runs the game).
    long long presented = 0;
    for (int i = 1; i <= 8; ++i) {
        ASSERT_TRUE(loop.frame());
        EXPECT_GE(loop.frames_presented(), presented);
        EXPECT_LE(loop.frames_presented(), i);
        presented = loop.frames_presented();
    }
    EXPECT_GE(presented, 2);
    std::vector<window::TapTarget> targets;
    ASSERT_NE(frames_until(loop, targets, names::kStartButton), nullptr);
    for (const std::string_view name : {names::kStartButton, std::string_view("RateButton"), std::string_view("ShareButton")}) { // the title's three
        const window::TapTarget* t = named(targets, name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_GT(t->width, 0) << name;
        EXPECT_GT(t->height, 0) << name;
        EXPECT_GE(t->x, 0) << name;
        EXPECT_GE(t->y, 0) << name;
        EXPECT_LE(t->x + t->width, kWidth) << name;
        EXPECT_LE(t->y + t->height, kHeight) << name;
    }
    // The buttons stand one under the other, Start on top, in the middle of the picture.
    const window::TapTarget& start = *named(targets, names::kStartButton);
    const window::TapTarget& rate = *named(targets, std::string_view("RateButton"));
    EXPECT_LT(start.y + start.height, rate.y + 1);
    EXPECT_NEAR(start.x + start.width / 2, kWidth / 2.0f, 2.0f);
    EXPECT_EQ(loop.close(), 0);
}

// The window draws by the player's choices it is handed (reduced motion, the text's size): each
// frame's model carries the ones in force, and one changed while it runs (the settings panel's
// doing) is in the next frame's.
TEST(WindowFrameLoop, EachFramesModelCarriesThePlayersChoicesInForce) {
    Classroom room;
    scenes::PlayerChoices chosen;
    chosen.reduced_motion = true;
    chosen.text_size = 150;
    scenes::ChoicesBox box(chosen);
    window::WindowOptions o = options();
    o.choices = &box;
    window::FrameLoop loop(room.engine, o);
    ASSERT_TRUE(loop.open());
    ASSERT_TRUE(loop.frame());
    EXPECT_EQ(loop.model().choices, chosen);
    ASSERT_NE(loop.model().camera, nullptr);
    EXPECT_TRUE(loop.model().drawn_view) << "the view is drawn from the model's pose";
    chosen.text_size = 125;
    chosen.reduced_motion = false;
    box.set(chosen);
    ASSERT_TRUE(loop.frame());
    EXPECT_EQ(loop.model().choices, chosen);
    EXPECT_EQ(loop.close(), 0);
}

TEST(WindowFrameLoop, TheQuestionsBubblesAreTargetsWhereTheirCentresAreSeen) {
    Classroom room;
    window::FrameLoop loop(room.engine, options());
    ASSERT_TRUE(loop.open());
    std::vector<window::TapTarget> targets;
    ASSERT_NO_FATAL_FAILURE(open_math(room, loop, targets));
    press(room, loop, names::go_button(1));
    ASSERT_NE(frames_until(loop, targets, names::bubble(1, 1)), nullptr);
    loop.frame();
    targets = loop.targets();
    int bubbles = 0;
    for (const window::TapTarget& t : targets) {
        if (t.name.rfind("Bubble 1.", 0) == 0) {
            ++bubbles;
            EXPECT_NEAR(t.width, t.height, 0.01f) << t.name;
            EXPECT_GT(t.width, 10.0f) << t.name;
            EXPECT_GT(t.x + t.width / 2, 0.0f) << t.name;
            EXPECT_LT(t.x + t.width / 2, static_cast<float>(kWidth)) << t.name;
        }
    }
    EXPECT_EQ(bubbles, 5) << "all five bubbles of the question";
    loop.close();
}

TEST(WindowFrameLoop, HiddenTheGamePausesItselfAndShownItStaysPaused) {
    Classroom room;
    window::FrameLoop loop(room.engine, options());
    ASSERT_TRUE(loop.open());
    std::vector<window::TapTarget> targets;
    ASSERT_NO_FATAL_FAILURE(open_math(room, loop, targets));
    ASSERT_NE(named(targets, names::kPauseButton), nullptr);
    room.journal.clear();
    loop.set_hidden(true);
    loop.frame();
    loop.set_hidden(false);
    loop.frame();
    const std::vector<std::string> pressed = room.journal.of(platform::EffectKind::ButtonPressed);
    ASSERT_EQ(pressed.size(), 1u) << room.journal.transcript();
    EXPECT_NE(pressed[0].find(names::kPauseButton), std::string::npos) << pressed[0];
    targets = loop.targets();
    EXPECT_NE(named(targets, names::kResumeButton), nullptr) << "the game's own pause panel is up";
    loop.close();
}

TEST(WindowFrameLoop, HiddenWithoutAPauseButtonTheGamesTimeStandsStillUntilShown) {
    Classroom room;
    window::FrameLoop loop(room.engine, options());
    ASSERT_TRUE(loop.open());
    std::vector<window::TapTarget> targets;
    ASSERT_NE(frames_until(loop, targets, names::kStartButton), nullptr);
    ASSERT_EQ(named(targets, names::kPauseButton), nullptr);
    loop.set_hidden(true);
    const double hidden_at = room.engine.time();
    for (int i = 0; i < 30; ++i) {
        loop.frame();
    }
    EXPECT_EQ(room.engine.time(), hidden_at) << "no time passes for a page nobody sees";
    loop.set_hidden(false);
    for (int i = 0; i < 30; ++i) {
        loop.frame();
    }
    EXPECT_NEAR(room.engine.time() - hidden_at, 30 * platform::kFrame, 1e-9);
    loop.close();
}

} // namespace

namespace {

namespace fs = std::filesystem;

/// The `name value` lines of a figures file.
std::map<std::string, std::string> figures_in(const fs::path& path) {
    std::ifstream in(path);
    std::map<std::string, std::string> out;
    std::string name, value;
    while (in >> name >> value) {
        out[name] = value;
    }
    return out;
}

TEST(WindowFrameLoop, ARunOfSoManyFramesEndsOnItsLastAndStopWritesWhatTheGameSetAndTheFigures) {
    const fs::path stats = fs::temp_directory_path() / ("quillon-loop-stats-" + std::to_string(getpid()));
    fs::remove(stats);
    Classroom room;
    window::WindowOptions o = options();
    o.frames = 6;
    o.stats_file = stats.string();
    window::FrameLoop loop(room.engine, o);
    ASSERT_TRUE(loop.open());
    for (int i = 1; i < 6; ++i) {
        ASSERT_TRUE(loop.frame()) << "frame " << i;
    }
    EXPECT_FALSE(loop.frame()) << "the sixth is the last";
    const double ended_at = room.engine.time();
    EXPECT_FALSE(loop.frame()) << "and the run stays over";
    EXPECT_EQ(room.engine.time(), ended_at) << "no frame runs once it is over";
    room.journal.clear();
    EXPECT_EQ(loop.close(), 0);
    EXPECT_EQ(room.journal.of(platform::EffectKind::PrefsSaved).size(), 1u) << room.journal.transcript();
    const auto figures = figures_in(stats);
    EXPECT_EQ(figures.count("first_present_monotonic_ns"), 1u);
    EXPECT_EQ(figures.count("first_scene_monotonic_ns"), 1u);
    EXPECT_EQ(figures.count("cpu_ms_max"), 1u);
    EXPECT_EQ(figures.count("frames"), 1u);
    EXPECT_EQ(figures.count("frames") ? figures.at("frames") : "", std::to_string(loop.frames_presented()));
    EXPECT_EQ(figures.count("video_driver") ? figures.at("video_driver") : "", "dummy");
    fs::remove(stats);
}

TEST(WindowFrameLoop, ASessionThatCannotStartSavesNothingAndEndsWithTwo) {
    const fs::path stats = fs::temp_directory_path() / ("quillon-loop-no-start-" + std::to_string(getpid()));
    fs::remove(stats);
    Classroom room;
    window::WindowOptions o = options();
    o.input_script = "/nonexistent/quillon/round.script";
    o.stats_file = stats.string();
    window::FrameLoop loop(room.engine, o);
    room.journal.clear();
    EXPECT_FALSE(loop.open());
    EXPECT_EQ(loop.close(), 2) << "no window could be opened for the run";
    EXPECT_TRUE(room.journal.of(platform::EffectKind::PrefsSaved).empty()) << room.journal.transcript();
    EXPECT_FALSE(fs::exists(stats)) << "a run that never started has no figures";
}

} // namespace

namespace {

/// The number of presses of `name` the journal has, after a frame for them to be delivered.
std::size_t presses_of(Classroom& room, window::FrameLoop& loop, std::string_view name) {
    loop.frame();
    std::size_t n = 0;
    for (const std::string& line : room.journal.of(platform::EffectKind::ButtonPressed)) {
        n += line.find(name) != std::string::npos;
    }
    return n;
}

TEST(WindowFrameLoop, AfterAnInterstitialThePlayersHandsAreHeldAMomentAndTheComputersAreNot) {
    using Source = app::Command::Source;
    Classroom room;
    window::FrameLoop loop(room.engine, options());
    ASSERT_TRUE(loop.open());
    std::vector<window::TapTarget> targets;
    ASSERT_NE(frames_until(loop, targets, names::kStartButton), nullptr);
    platform::GameObject& start = *room.engine.find(names::kStartButton);
    room.engine.show_interstitial();
    loop.frame(); // the window hears of it: the test ad covers the picture
    ASSERT_TRUE(loop.targets().empty()) << "nothing can be tapped under the interstitial";
    room.journal.clear();
    loop.event(app::Command::press(start, Source::Player));
    EXPECT_EQ(presses_of(room, loop, names::kStartButton), 0u) << "the player's press is held";
    loop.event(app::Command::press(start, Source::Computer));
    EXPECT_EQ(presses_of(room, loop, names::kStartButton), 1u) << "the computer's goes through";
    EXPECT_EQ(loop.model().frame, room.engine.frame()) << "the model is of the window's last frame";
}

TEST(WindowFrameLoop, OnceTheInterstitialHasGoneThePlayersPressGoesThrough) {
    Classroom room;
    window::FrameLoop loop(room.engine, options());
    ASSERT_TRUE(loop.open());
    std::vector<window::TapTarget> targets;
    ASSERT_NE(frames_until(loop, targets, names::kStartButton), nullptr);
    room.engine.show_interstitial();
    const double shown_at = room.engine.time();
    while (room.engine.time() < shown_at + window::kInterstitialTime + platform::kFrame) {
        ASSERT_TRUE(loop.frame());
    }
    room.journal.clear();
    loop.event(app::Command::press(*room.engine.find(names::kStartButton)));
    EXPECT_EQ(presses_of(room, loop, names::kStartButton), 1u) << room.journal.transcript();
}

TEST(WindowSound, ADeviceThatCannotBeHadIsSaidOnceOnTheThreadThatAsks) {
    // The device opens on a thread of its own; why it could not be had waits for the frame
    // thread to ask, and is said once. A device that opens is on, paused or not.
    struct Row {
        const char* driver;
        bool on;
    };
    for (const Row row : {Row{"no-such-driver", false}, Row{"dummy", true}}) {
        SCOPED_TRACE(row.driver);
        setenv("SDL_AUDIODRIVER", row.driver, 1);
        window::SdlSound sound;
        sound.pause(true); // said before the device is open: it holds once it is
        sound.open({}, {});
        sound.settle();
        const std::optional<std::string> why = sound.no_device();
        EXPECT_EQ(why.has_value(), !row.on);
        EXPECT_FALSE(sound.no_device()) << "said once";
        EXPECT_EQ(sound.on(), row.on);
        sound.close();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
