// The keyboard player against the real classroom, read through the frame's model: focus in
// reading order, hotkeys of what is on show (the topmost when two share one), Esc for the
// game's Back (its pause button), 1–5 for the bubbles' keys, a question before quitting. Every
// key that reaches the game is a command for the input router, whose presses and taps go
// through the engine's queues, so the journal shows them exactly as a pointer's would.

#include "app/terminal/controls.hpp"
#include "app/terminal/screen_model.hpp"
#include "tests/app/terminal_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using terminal::Control;
using terminal::KeyAction;
using terminal::Key;
using terminal_test::Played;
using terminal_test::shows;
using K = terminal::Key::Kind;

// The count-and-value form: seven elements, all true, one answer for each question of a round.
const std::vector<bool> kAllRight(7, true);

using CK = app::Command::Kind;

// Keeps the order of the controls, which is what the reading-order test compares. Each handle is
// read through at once, so pass controls of the frame on show, whose objects still exist.
std::vector<std::string> names(const std::vector<Control>& controls) {
    std::vector<std::string> out;
    for (const Control& c : controls) {
        out.push_back(c.object.get()->name());
    }
    return out;
}

/// What a key asked, in words: the command's kind, "redraw" or "nothing".
std::string asked(const KeyAction& a) {
    // A command outweighs the redraw flag. When the action comes from Played::key() its frame has
    // already run, so the target must still exist after that frame for its name to be read.
    if (a.command) {
        switch (a.command->kind) {
        case CK::Press: return "press " + a.command->target.get()->name();
        case CK::Tap: return "tap " + a.command->target.get()->name();
        case CK::AnswerKey: return "answer key " + std::to_string(a.command->number);
        case CK::Back: return "back";
        case CK::OpenReview: return "open review";
        case CK::Quit: return "quit";
        // Kinds not listed share one wording that no test expects, so such a command fails the
        // comparison.
        default: return "another command";
        }
    }
    return a.redraw ? "redraw" : "nothing";
}

/// The subjects of the journal's effects of `kind` from `mark` on.
std::vector<std::string> subjects(const Played& p, platform::EffectKind kind, std::size_t mark = 0) {
    std::vector<std::string> out;
    const auto& e = p.journal.effects();
    // A mark is the journal's length at some earlier moment. With 40 effects then, reading starts
    // at index 40, the first one added since.
    for (std::size_t k = mark; k < e.size(); ++k) {
        if (e[k].kind == kind) {
            out.push_back(e[k].subject);
        }
    }
    return out;
}

// The player gives only an id, which is looked up among the controls on show. An empty string
// means there is no focus, or that no visible control has that id.
std::string focused(const Played& p) {
    const auto controls = p.controls();
    const auto id = p.keys.focus(controls);
    for (const Control& c : controls) {
        if (id && c.id == *id) {
            return c.object.get()->name();
        }
    }
    return "";
}

TEST(TerminalKeys, ArrowsMoveTheFocusInReadingOrderAndEnterUsesIt) {
    Played p;
    p.press("StartButton");
    p.run_for(0.5);
    // ASSERT because every step below counts on exactly these five controls in this order.
    ASSERT_EQ(names(p.controls()),
              (std::vector<std::string>{"MathButton", "CapitalsButton", "CountriesButton",
                                        "MoreLessonsButton", "BackButton"}));
    EXPECT_EQ(focused(p), "MathButton");
    struct Step {
        Key key;
        const char* focus;
    };
    // The steps form one walk, each starting where the last ended: places 1, 2, 3, 4, 0, 4, 3, 2,
    // 1, counted from 0. Down, Right and Tab go forward, while Up, Left and BackTab go back. The
    // walk crosses the end in both directions, from BackButton to MathButton and back again.
    for (const Step& s : {Step{Key::of(K::Down), "CapitalsButton"}, Step{Key::of(K::Tab), "CountriesButton"},
                          Step{Key::of(K::Right), "MoreLessonsButton"}, Step{Key::of(K::Down), "BackButton"},
                          Step{Key::of(K::Down), "MathButton"}, Step{Key::of(K::Up), "BackButton"},
                          Step{Key::of(K::BackTab), "MoreLessonsButton"}, Step{Key::of(K::Left), "CountriesButton"},
                          Step{Key::of(K::Up), "CapitalsButton"}}) {
        EXPECT_EQ(asked(p.key(s.key)), "redraw");
        EXPECT_EQ(focused(p), s.focus);
    }
    const std::size_t mark = p.journal.effects().size();
    // asked() tells what the keyboard player wanted, and the journal line below tells what the
    // engine did with it. Both are checked, since a command could still be dropped on its way.
    EXPECT_EQ(asked(p.key(Key::of(K::Enter))), "press CapitalsButton");
    EXPECT_EQ(subjects(p, platform::EffectKind::ButtonPressed, mark),
              std::vector<std::string>{"CapitalsButton"});
}

// Each row brings a new game to some state, gives one key and compares the whole list of buttons
// pressed. An empty list therefore means that the key pressed nothing at all.
TEST(TerminalKeys, HotkeysPressTheTopmostButtonOnShow) {
    struct Row {
        const char* name;
        std::function<void(Played&)> before;
        Key key;
        std::vector<std::string> pressed;
    };
    const std::vector<Row> rows{
        {"start on the main menu", [](Played&) {}, Key::of(U's'), {"StartButton"}},
        {"a hidden button's key does nothing", [](Played&) {}, Key::of(U'g'), {}},
        {"go in a question", [](Played& q) { q.choose_math(); }, Key::of(U'g'), {"Go 1"}},
        {"Esc is Back: the scene's pause button", [](Played& q) { q.choose_math(); },
         Key::of(K::Escape), {"uiMenuBtn"}},
        {"p while paused resumes: the panel is on top",
         [](Played& q) {
             // With the pause panel open, the key must go to the panel's button and not to the one
             // beneath it.
             q.choose_math();
             q.press("uiMenuBtn");
             q.run_for(0.2);
         },
         Key::of(U'p'), {"ResumeButton"}},
        {"a number on the rewards screen is its character's hotkey",
         [](Played& q) {
             // A won round leads to the rewards screen, where there are no bubbles to answer. A
             // digit there is an ordinary button hotkey, not an answer key.
             q.choose_math();
             q.play(kAllRight);
             q.press("WinRewards");
             q.run_until([&] { return q.shown("Character 2 Button"); }, "the characters");
         },
         Key::of(U'2'), {"Character 2 Button"}},
        {"restart after a lost round",
         [](Played& q) {
             // All seven answers are wrong, so the round is lost. The key of this row is a capital
             // letter, unlike the small ones above, so a capital must find its button too.
             q.choose_math();
             q.play(std::vector<bool>(7, false));
             q.run_until([&] { return q.shown("GameOverPanel"); }, "the game over");
         },
         Key::of(U'R'), {"GameOverRestart"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Played fresh;
        row.before(fresh);
        // Marked after the preparation, which presses buttons of its own that would otherwise be
        // counted.
        const std::size_t mark = fresh.journal.effects().size();
        fresh.key(row.key);
        // key() has already run one frame. The second brings a late or repeated press into the
        // list as well.
        fresh.tick();
        EXPECT_EQ(subjects(fresh, platform::EffectKind::ButtonPressed, mark), row.pressed);
    }
}

TEST(TerminalKeys, DigitsTapTheBubblesOfTheQuestion) {
    for (int digit = 1; digit <= 5; ++digit) {
        SCOPED_TRACE(digit);
        // A new game for each digit, because the tap answers the question and takes its bubbles
        // away.
        Played p;
        p.choose_math();
        p.reveal(1);
        const std::size_t mark = p.journal.effects().size();
        // '0' + 3 is the character '3'. Keys and bubble numbers run in opposite directions, so the
        // tapped bubble is 6 - digit: key 1 taps Bubble 1.5, key 3 taps 1.3 and key 5 taps 1.1.
        EXPECT_EQ(asked(p.key(Key::of(static_cast<char32_t>('0' + digit)))),
                  "answer key " + std::to_string(digit));
        // The setup presses its buttons on the engine directly, past the router, so the result was
        // still the initial Dropped until this key changed it.
        EXPECT_EQ(p.last_result, app::InputRouter::Result::Taken);
        // Delivered in the input phase of the frame after the key, like a pointer's tap. The
        // keys go left to right as the camera sees the bubbles: the group's first stands on
        // the right.
        EXPECT_EQ(subjects(p, platform::EffectKind::Tapped, mark),
                  std::vector<std::string>{"Bubble 1." + std::to_string(6 - digit)});
        EXPECT_EQ(asked(p.key(Key::of(U'1'))), "nothing") << "the bubbles are gone";
    }
}

// Follows the focus through a question and into the next. Whenever a new control appears the focus
// moves to it, so Enter alone is enough to go on.
TEST(TerminalKeys, ANewControlTakesTheFocus) {
    Played p;
    EXPECT_EQ(focused(p), "StartButton");
    p.choose_math();
    EXPECT_EQ(focused(p), "Go 1");
    p.reveal(1);
    EXPECT_EQ(focused(p), "Bubble 1.5") << "the leftmost bubble, key 1";
    const std::size_t mark = p.journal.effects().size();
    EXPECT_EQ(asked(p.key(Key::of(K::Enter))), "tap Bubble 1.5");
    EXPECT_EQ(subjects(p, platform::EffectKind::Tapped, mark), std::vector<std::string>{"Bubble 1.5"});
    // The skip button comes some time after the tap, so the test waits for it before looking at
    // the focus.
    p.run_until([&] { return p.shown("SkipButton"); }, "the skip button");
    EXPECT_EQ(focused(p), "SkipButton");
    // Used and gone, a control leaves no focus behind: Enter must not pause the game.
    p.key(Key::of(K::Enter));
    p.run_until([&] { return p.shown("Go 2"); }, "question 2");
    EXPECT_EQ(focused(p), "Go 2");
    p.key(Key::of(K::Enter));
    // The pause button is still on show, but it is not new, so it does not inherit the focus when
    // Go 2 goes away. Enter does nothing until the player moves there with an arrow, as the last
    // lines show.
    EXPECT_EQ(focused(p), "");
    EXPECT_EQ(asked(p.key(Key::of(K::Enter))), "nothing");
    EXPECT_EQ(asked(p.key(Key::of(K::Down))), "redraw");
    EXPECT_EQ(focused(p), "uiMenuBtn");
}

TEST(TerminalKeys, QuitAsksFirst) {
    Played p;
    EXPECT_EQ(asked(p.key(Key::of(U'q'))), "redraw");
    EXPECT_TRUE(shows(p.screen(80, 24), "Quit Gremble Quillon Scary School?"));
    // While asking, the game's keys do nothing.
    const std::size_t mark = p.journal.effects().size();
    // On this same menu s would press Start if the question were not open. Both the action and the
    // journal are checked, so no press gets through by either way.
    EXPECT_EQ(asked(p.key(Key::of(U's'))), "nothing");
    EXPECT_TRUE(subjects(p, platform::EffectKind::ButtonPressed, mark).empty());
    EXPECT_EQ(asked(p.key(Key::of(U'n'))), "redraw");
    EXPECT_FALSE(shows(p.screen(80, 24), "Quit Gremble"));
    p.key(Key::of(U'q'));
    // Esc answers no here. It closes the question instead of acting as the game's Back, and the
    // next q has to ask again.
    EXPECT_EQ(asked(p.key(Key::of(K::Escape))), "redraw");
    p.key(Key::of(U'q'));
    // The player only issues the command, and the router reports Quit. Ending the run is left to
    // whoever reads that result.
    EXPECT_EQ(asked(p.key(Key::of(U'y'))), "quit");
    EXPECT_EQ(p.last_result, app::InputRouter::Result::Quit) << "quit always goes through";
}

TEST(TerminalKeys, ATerminalTooSmallForTheGameLetsOnlyQuitThrough) {
    // The premises come first: 70×20 counts as too small and 80×24 does not. The sizes only matter
    // here, since handle() below is simply told so by its last argument.
    ASSERT_TRUE(terminal::too_small_for_the_game(70, 20));
    ASSERT_FALSE(terminal::too_small_for_the_game(80, 24));
    Played p;
    p.choose_math();
    p.reveal(1);
    // One list serves the whole test. The keys go straight to handle() and not through key(), so
    // no command reaches the router and no frame runs to change what is on show.
    const auto controls = p.controls();
    // At full size several of these would act in this state: 3 answers with a bubble, Enter uses
    // the focused one and Tab moves the focus.
    for (Key k : {Key::of(U'3'), Key::of(U'p'), Key::of(K::Enter), Key::of(K::Escape),
                  Key::of(K::Tab), Key::of(U'v')}) {
        EXPECT_EQ(asked(p.keys.handle(k, controls, true)), "nothing");
    }
    // The quit question opens even at this size and is remembered between calls, which is what
    // gives y its meaning in the last step.
    EXPECT_EQ(asked(p.keys.handle(Key::of(U'q'), controls, true)), "redraw");
    EXPECT_TRUE(p.keys.asking_to_quit());
    EXPECT_EQ(asked(p.keys.handle(Key::of(U'y'), controls, true)), "quit");
}

} // namespace
