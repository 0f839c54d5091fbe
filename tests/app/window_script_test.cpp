// Input scripts: the lines a session is written in, and a script played against the classroom
// through the window's own controls, waiting for what it names and giving up, with its line,
// when that never comes.

#include "window_fixture.hpp"

#include "app/window/input_script.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using window::Command;
using window::Point2;
using window_test::Classroom;

// The text has fifteen lines, and the comment line and the blank line make no step, so thirteen
// steps are expected. Between them the lines cover a comment after a command, a quoted name with a
// space, a Windows line ending and a last line without a newline.
TEST(WindowScriptParsing, ReadsEveryCommandAndSkipsCommentsAndBlankLines) {
    const window::ParsedScript p = window::parse_script(
        "# a round\n"
        "\n"
        "wait 0.5\n"
        "wait-for \"Bubbles 1\" 12   # with a give-up time\n"
        "wait-camera ThrowCamera\n"
        "press \"Go 1\"\n"
        "click 500 495\n"
        "click-bubble wrong\n"
        "click-bubble 3\n"
        "key Return\r\n"
        "pad start\n"
        "focus-lost\n"
        "focus-gained\n"
        "screenshot main-menu\n"
        "quit");
    ASSERT_EQ(p.error, "");
    ASSERT_EQ(p.steps.size(), 13u);
    // In the order of the script's lines, so that an index into this list is also an index into
    // the steps; both forms of click-bubble give the same command and differ only in the name they
    // carry.
    const std::vector<Command> commands{Command::Wait,        Command::WaitFor,   Command::WaitCamera,
                                        Command::Press,       Command::Click,     Command::ClickBubble,
                                        Command::ClickBubble, Command::Key,       Command::Pad,
                                        Command::FocusLost,
                                        Command::FocusGained, Command::Screenshot, Command::Quit};
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(p.steps[i].command, commands[i]) << "step " << i;
    }
    EXPECT_DOUBLE_EQ(p.steps[0].seconds, 0.5);
    EXPECT_EQ(p.steps[1].name, "Bubbles 1");
    EXPECT_DOUBLE_EQ(p.steps[1].seconds, 12.0);
    EXPECT_EQ(p.steps[1].line, 4);
    // Without a give-up time of its own, a waiting step gets the default patience.
    EXPECT_DOUBLE_EQ(p.steps[2].seconds, window::kScriptPatience);
    EXPECT_EQ(p.steps[3].name, "Go 1");
    EXPECT_FLOAT_EQ(p.steps[4].canvas.x, 500);
    EXPECT_FLOAT_EQ(p.steps[4].canvas.y, 495);
    // A bubble's number is kept as text in the same field that holds a name.
    EXPECT_EQ(p.steps[6].name, "3");
    // This line ends in a carriage return and a newline; the exact comparison fails if the
    // carriage return stays in the name.
    EXPECT_EQ(p.steps[7].name, "Return");
    EXPECT_EQ(p.steps[8].name, "start");
}

TEST(WindowScriptParsing, NamesTheLineOfAnythingItCannotRead) {
    struct Row {
        const char* text;
        const char* error;
    };
    const Row rows[] = {
        {"wait 1\njump 3", "line 2: unknown command \"jump\""},
        {"wait", "line 1: wait takes 1 argument"},
        {"wait soon", "line 1: \"soon\" is not a number of seconds"},
        {"wait -1", "line 1: \"-1\" is not a number of seconds"},
        {"wait-for A B C", "line 1: wait-for takes 1 or 2 arguments"},
        {"wait-for A later", "line 1: \"later\" is not a number of seconds"},
        {"press \"Go 1", "line 1: a quote is not closed"},
        {"click 500", "line 1: click takes 2 arguments"},
        {"click 500 1200", "line 1: click takes a point of the canvas, 0…1000 each way"},
        {"\n\nclick-bubble 6", "line 3: click-bubble takes right, wrong or a bubble number 1…5"},
        {"click-bubble maybe", "line 1: click-bubble takes right, wrong or a bubble number 1…5"},
        {"quit now", "line 1: quit takes 0 arguments"},
        {"pad", "line 1: pad takes 1 argument"},
        {"pad x", "line 1: pad takes a, b, y, start, back, up, down, left or right"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const window::ParsedScript p = window::parse_script(row.text);
        EXPECT_EQ(p.error, row.error);
        // One bad line leaves no steps at all, not even those read before it, so half a script is
        // never played.
        EXPECT_TRUE(p.steps.empty());
    }
}

/// The window's side of a script, in a test: clicks go to the controls as the mouse's would.
class Host final : public window::ScriptHost {
public:
    explicit Host(Classroom& room) : room_(room) {}
    // Press and release use the same snapshot of the controls, and no tick is made here; the
    // caller moves the engine on after the runner has had its turn.
    void click(Point2 pixel) override {
        const auto ui = room_.ui();
        room_.controls.pointer_down(pixel, ui, room_.viewport);
        room_.controls.pointer_up(pixel, ui);
        clicks.push_back(pixel);
    }
    // Keys and focus changes are only noted down and do not reach the classroom.
    void key(std::string_view name) override { keys.emplace_back(name); }
    void focus(bool gained) override { focus_changes.push_back(gained); }
    void screenshot(const std::string& name) override {
        // The frame number goes in with the name, so that a test can tell when the step ran as
        // well as that it ran.
        shots.push_back(name + " at " + std::to_string(room_.engine.frame()));
    }
    void quit() override { quitted = true; }

    std::vector<Point2> clicks;
    std::vector<std::string> keys, shots;
    std::vector<bool> focus_changes;
    bool quitted = false;

private:
    Classroom& room_;
};

/// Plays `text` frame by frame until it ends; returns the runner.
window::ScriptRunner play(Classroom& room, Host& host, const std::string& text, double limit = 60) {
    window::ParsedScript parsed = window::parse_script(text);
    EXPECT_EQ(parsed.error, "");
    window::ScriptRunner runner(std::move(parsed.steps));
    // The limit is engine time counted from this call. A script still unfinished then is returned
    // as it is, without a failure of its own, so callers check the runner or what the host
    // recorded.
    const double end = room.engine.time() + limit;
    while (!runner.finished() && room.engine.time() < end) {
        // Controls and view are read afresh each frame, before the runner's turn, since the last
        // tick may have changed what is on show.
        const auto ui = room.ui();
        const window::View view = room.view();
        runner.run({room.engine, room.models.model(), ui, &view, room.viewport, false}, host);
        // Only this tick moves the engine's time on, so without it a wait would never end and
        // neither would this loop.
        room.tick();
    }
    return runner;
}

TEST(WindowScriptRunner, PlaysAQuestionThroughTheControls) {
    Classroom room;
    Host host(room);
    const window::ScriptRunner runner = play(room, host,
                                             "press StartButton\n"
                                             "press MathButton\n"
                                             "press \"Go 1\"\n"
                                             "wait-for \"Bubbles 1\"\n"
                                             "screenshot question\n"
                                             "click-bubble right\n"
                                             "wait 0.5\n"
                                             "quit\n");
    ASSERT_FALSE(runner.failed()) << runner.error();
    EXPECT_TRUE(host.quitted);
    // Three button presses and one bubble; waiting, the screenshot and quitting click nothing.
    EXPECT_EQ(host.clicks.size(), 4u);
    ASSERT_EQ(host.shots.size(), 1u);
    // Everything happened through the clicks, in the order a player makes them.
    const auto pressed = room.entries(platform::EffectKind::ButtonPressed);
    EXPECT_EQ(pressed, (std::vector<std::string>{"StartButton Start", "MathButton Math", "Go 1 Go!"}));
    const auto tapped = room.entries(platform::EffectKind::Tapped);
    ASSERT_EQ(tapped.size(), 1u);
    // The script says only "right"; the tag of the tapped object shows that it was resolved to the
    // correct answer.
    EXPECT_EQ(room.object(tapped.front()).tag(), "TrueAnswer");
}

TEST(WindowScriptRunner, WaitsTheSecondsItIsToldInEngineTime) {
    Classroom room;
    Host host(room);
    // Read before playing, because the expected frame is counted from here: at 60 frames a second,
    // a start at 0 s puts the screenshot at frame 90. Rounding keeps a product just under a whole
    // number from losing a frame.
    const double start = room.engine.time();
    play(room, host, "wait 1.5\nscreenshot after\n");
    ASSERT_EQ(host.shots.size(), 1u);
    // The screenshot step ran in the frame at which 1.5 s had passed.
    EXPECT_EQ(host.shots.front(), "after at " + std::to_string(
                                      static_cast<std::uint64_t>(std::lround((start + 1.5) * 60))));
}

TEST(WindowScriptRunner, GivesUpOnWhatNeverComesNamingTheLine) {
    struct Row {
        const char* text;
        const char* error;
    };
    const Row rows[] = {
        {"wait 0.1\nwait-for WinPanel 2\n", "input script line 2: gave up waiting for WinPanel"},
        {"press GameOverRestart\n", "input script line 1: gave up waiting for the button GameOverRestart"},
        {"click-bubble wrong\n", "input script line 1: gave up waiting for a bubble to click (wrong)"},
        {"wait-camera ThrowCamera\n", "input script line 1: gave up waiting for the camera ThrowCamera"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // A new classroom for each row, so that neither the time nor the state left by one script
        // reaches the next.
        Classroom room;
        Host host(room);
        const window::ScriptRunner runner = play(room, host, row.text);
        EXPECT_TRUE(runner.failed());
        EXPECT_EQ(runner.error(), row.error);
        EXPECT_TRUE(host.clicks.empty());
    }
}

TEST(WindowScriptRunner, HoldsItsInputWhileTheScreenIsCovered) {
    Classroom room;
    Host host(room);
    window::ParsedScript parsed = window::parse_script("press StartButton\n");
    window::ScriptRunner runner(std::move(parsed.steps));
    // Taken once and used for all the calls below, so the covered flag is the only input from here
    // that changes between the held frames and the last one.
    const auto ui = room.ui();
    const window::View view = room.view();
    for (int frame = 0; frame < 10; ++frame) {
        runner.run({room.engine, room.models.model(), ui, &view, room.viewport, true}, host);
        room.tick();
    }
    EXPECT_TRUE(host.clicks.empty());
    // With the flag off, a single call both clicks and finishes the script: the held step was
    // kept, neither dropped nor repeated for the ten covered frames.
    runner.run({room.engine, room.models.model(), ui, &view, room.viewport, false}, host);
    EXPECT_EQ(host.clicks.size(), 1u);
    EXPECT_TRUE(runner.finished());
}

} // namespace
