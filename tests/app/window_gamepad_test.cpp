// The gamepad in the window: what its buttons and stick mean, the focus it moves over the buttons
// and then the bubbles, and a pad plugged into a running window on SDL's dummy video driver (a
// virtual game controller): plugged in, its A, B, Start, Y and stick reach the game through the
// window's router; pulled out, it is gone. Time is the engine's fixed frames.

#include "app/model/round_review.hpp"
#include "app/window/gamepad.hpp"
#include "app/window/input_script.hpp"
#include "app/window/key_hints.hpp"
#include "app/window/window_frontend.hpp"
#include "scenes/scene_names.hpp"
#include "window_fixture.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::EffectKind;
using window::PadMove;
using window_test::Classroom;
namespace names = scenes::names;

TEST(Gamepad, EachButtonHasOneMeaning) {
    const struct {
        SDL_GameControllerButton button;
        PadMove move;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, PadMove::Previous},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadMove::Previous},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadMove::Next},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadMove::Next},
        {SDL_CONTROLLER_BUTTON_A, PadMove::Press},
        {SDL_CONTROLLER_BUTTON_B, PadMove::Back},
        {SDL_CONTROLLER_BUTTON_START, PadMove::Pause},
        {SDL_CONTROLLER_BUTTON_Y, PadMove::Review},
        {SDL_CONTROLLER_BUTTON_BACK, PadMove::Help},
        {SDL_CONTROLLER_BUTTON_X, PadMove::None},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadMove::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(window::pad_button_move(c.button), c.move) << SDL_GameControllerGetStringForButton(c.button);
    }
    // The script's names are the same buttons, every one of them.
    for (const std::string_view name : window::kPadButtonNames) {
        EXPECT_NE(window::pad_button_named(name), SDL_CONTROLLER_BUTTON_INVALID) << name;
    }
    EXPECT_EQ(window::pad_button_named("start"), SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(window::pad_button_named("right"), SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    EXPECT_EQ(window::pad_button_named("x"), SDL_CONTROLLER_BUTTON_INVALID);
}

TEST(Gamepad, TheStickStepsOncePastItsDeadZoneAndAgainOnlyAfterComingBack) {
    // Values along one axis and the step each gives.
    const struct {
        const char* what;
        std::vector<Sint16> values;
        std::vector<int> steps;
    } cases[] = {
        {"a nudge inside the dead zone", {8000, 15000, 19000, 0}, {0, 0, 0, 0}},
        {"pushed past, held, let go", {21000, 32767, 30000, 0}, {1, 0, 0, 0}},
        {"past, back a little, past again", {21000, 12000, 25000}, {1, 0, 0}},
        {"past, back inside, past again", {21000, 9000, 25000}, {1, 0, 1}},
        {"up and down", {-21000, 0, -32768}, {-1, 0, -1}},
        {"straight across", {32767, -32768, 32767}, {1, -1, 1}},
    };
    for (const auto& c : cases) {
        window::StickAxis axis;
        std::vector<int> steps;
        for (const Sint16 v : c.values) {
            steps.push_back(axis.feed(v));
        }
        EXPECT_EQ(steps, c.steps) << c.what;
    }
}

TEST(WindowControls, TheFocusGoesOverTheButtonsThenTheBubblesAndAnswersWithTheFocusedOne) {
    Classroom room;
    room.to_first_question();
    auto ui = room.ui();
    // Before the bubbles are taken in, the game's pause button is never the focus by default:
    // Enter or A pressed on through a round would pause it.
    const window::UiItem* unchosen = room.controls.focused(ui);
    EXPECT_TRUE(unchosen == nullptr || unchosen->object->name() != names::kPauseButton);
    room.controls.see_bubbles(room.models.model());
    const std::vector<platform::GameObject*> bubbles = room.bubbles_on_show();
    ASSERT_EQ(bubbles.size(), 5u);
    // Nothing chosen while a question's bubbles are on show: the first of them has the focus.
    EXPECT_EQ(room.controls.focused_bubble(ui), bubbles[0]);
    EXPECT_EQ(room.controls.focused(ui), nullptr) << "one focus: no button has it too";
    // Along the bubbles by key, then round to the buttons, and back.
    room.controls.key(window::Key::Next, ui);
    EXPECT_EQ(room.controls.focused_bubble(ui), bubbles[1]);
    for (int k = 2; k < 5; ++k) {
        room.controls.key(window::Key::Next, ui);
    }
    EXPECT_EQ(room.controls.focused_bubble(ui), bubbles[4]);
    room.controls.key(window::Key::Next, ui);
    EXPECT_EQ(room.controls.focused_bubble(ui), nullptr);
    ASSERT_NE(room.controls.focused(ui), nullptr) << "round to the first button";
    room.controls.key(window::Key::Previous, ui);
    EXPECT_EQ(room.controls.focused_bubble(ui), bubbles[4]);
    room.controls.key(window::Key::Previous, ui);
    // Enter answers with the focused bubble: the fourth, as a tap on it would.
    room.journal.clear();
    room.controls.key(window::Key::Enter, ui);
    room.tick();
    EXPECT_EQ(room.entries(EffectKind::Tapped), std::vector<std::string>{bubbles[3]->name()});
    EXPECT_TRUE(room.entries(EffectKind::ButtonPressed).empty());
}

TEST(WindowControls, UnderThePausePanelTheBubblesAreOutOfTheFocusAndStartResumes) {
    Classroom room;
    room.to_first_question();
    room.journal.clear();
    room.controls.pause(room.ui()); // a pad's Start
    room.tick();
    ASSERT_EQ(room.entries(EffectKind::ButtonPressed), std::vector<std::string>{"uiMenuBtn Pause"});
    room.run_until([&] { return room.shown(names::kResumeButton); }, "the pause panel");
    room.controls.see_bubbles(room.models.model());
    const auto ui = room.ui();
    EXPECT_EQ(room.controls.focused_bubble(ui), nullptr) << "the panel covers them";
    ASSERT_NE(room.controls.focused(ui), nullptr);
    for (int k = 0; k < 8; ++k) {
        room.controls.key(window::Key::Next, ui);
        EXPECT_EQ(room.controls.focused_bubble(ui), nullptr) << "step " << k;
    }
    // Start again resumes (the pause button may still be drawn under the panel).
    room.journal.clear();
    room.controls.pause(ui);
    room.tick();
    EXPECT_EQ(room.entries(EffectKind::ButtonPressed), std::vector<std::string>{"ResumeButton Resume"});
}

TEST(KeyHints, TheFocusedControlSaysItsKeyOnlyOnceKeysOrAPadHaveBeenUsed) {
    EXPECT_EQ(window::key_hint_text(window::Hands::Keyboard, 'p', 0), "P or Enter");
    EXPECT_EQ(window::key_hint_text(window::Hands::Keyboard, 0, 0), "Enter");
    EXPECT_EQ(window::key_hint_text(window::Hands::Keyboard, 0, 3), "3 or Enter");
    EXPECT_EQ(window::key_hint_text(window::Hands::Pad, 'p', 0), "A");
    EXPECT_EQ(window::key_hint_text(window::Hands::Pad, 0, 3), "A");

    const window::Viewport v{0, 0, 844, 390};
    window::KeyHintState state;
    state.bubble = window::PixelRect{400, 100, 60, 60};
    state.bubble_key = 2;
    EXPECT_TRUE(window::key_hints(state, v).empty()) << "a pointer's player sees no keys";
    state.hands = window::Hands::Keyboard;
    const auto tag_of = [](const std::vector<window::LayerBox>& boxes) {
        for (const window::LayerBox& b : boxes) {
            if (b.kind == window::LayerBox::Kind::Text) {
                return b;
            }
        }
        ADD_FAILURE() << "no tag";
        return window::LayerBox{};
    };
    // A bubble's ring, and its tag under it, clear of the row of bubbles; over it at the foot.
    std::vector<window::LayerBox> boxes = window::key_hints(state, v);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front().kind, window::LayerBox::Kind::Ring);
    EXPECT_EQ(tag_of(boxes).text, "2 or Enter");
    EXPECT_GE(tag_of(boxes).rect.y, 160.0f) << "under the bubble";
    state.bubble = window::PixelRect{400, 350, 40, 40};
    EXPECT_LE(tag_of(window::key_hints(state, v)).rect.y + tag_of(window::key_hints(state, v)).rect.height,
              350.0f) << "over a bubble at the picture's foot";

    // A button's tag beside it, clear of the other buttons: right, else left, else under.
    const struct {
        const char* what;
        window::PixelRect button, other;
        const char* side;
    } cases[] = {
        {"room on the right", {100, 100, 200, 50}, {100, 300, 200, 50}, "right"},
        {"a button on the right", {150, 100, 200, 50}, {370, 100, 200, 50}, "left"},
        {"at the right edge", {640, 100, 200, 50}, {100, 300, 200, 50}, "left"},
        {"buttons on both sides", {20, 100, 200, 50}, {240, 100, 200, 50}, "under"},
    };
    platform::Button focused_button("Focused", {}, 'p'), other_button("Other", {}, 0);
    for (const auto& c : cases) {
        std::vector<window::UiItem> ui(2);
        for (window::UiItem& item : ui) {
            item.kind = window::UiKind::Button;
        }
        ui[0].rect = c.button;
        ui[0].button = &focused_button;
        ui[1].rect = c.other;
        ui[1].button = &other_button;
        window::KeyHintState s;
        s.hands = window::Hands::Keyboard;
        s.button = &ui[0];
        s.ui = &ui;
        const window::LayerBox tag = tag_of(window::key_hints(s, v));
        EXPECT_EQ(tag.text, "P or Enter") << c.what;
        const window::PixelRect& r = tag.rect;
        const std::string side = r.x >= c.button.x + c.button.width ? "right"
                                 : r.x + r.width <= c.button.x   ? "left"
                                 : r.y >= c.button.y + c.button.height ? "under"
                                                                       : "over";
        EXPECT_EQ(side, c.side) << c.what;
        EXPECT_GE(r.x, 0.0f) << c.what;
        EXPECT_LE(r.x + r.width, 844.0f) << c.what;
    }
}

TEST(KeyHints, TheHelpListsEveryKeyOfTheWindowAndThePadsButtonsInsideThePicture) {
    std::vector<std::string> keys, pad;
    for (const window::HelpLine& line : window::help_lines()) {
        (line.pad ? pad : keys).emplace_back(line.keys);
    }
    for (const char* k : {"F11", "F12", "Ctrl+Q", "?", "Esc", "Enter", "1 – 5"}) {
        EXPECT_NE(std::find(keys.begin(), keys.end(), k), keys.end()) << k;
    }
    for (const char* k : {"A", "B", "Start", "Y"}) {
        EXPECT_NE(std::find(pad.begin(), pad.end(), k), pad.end()) << k;
    }
    for (const int text_size : {100, 125, 150}) {
    for (const window::Viewport& v : {window::Viewport{0, 0, 844, 390}, window::Viewport{0, 0, 1920, 1080},
                                      window::letterbox(390, 844, 390.0f / 844)}) {
        SCOPED_TRACE(std::to_string(v.width) + "x" + std::to_string(v.height) + " at " + std::to_string(text_size) + " %");
        float last_bottom = 0;
        std::optional<float> keys_column;
        for (const window::LayerBox& b : window::help_sheet(v, {}, text_size)) {
            EXPECT_GE(b.rect.x, v.x - 0.5f) << b.role;
            EXPECT_LE(b.rect.y + b.rect.height, v.y + v.height + 0.5f) << b.role;
            if (b.role.rfind("help key", 0) == 0 && !keys_column) {
                keys_column = b.rect.x;
            }
            if (b.role.rfind("help key", 0) == 0 && b.rect.x == *keys_column) {
                EXPECT_GE(b.rect.y + 0.5f, last_bottom) << "the keys' rows do not overlap: " << b.role;
                last_bottom = b.rect.y + b.rect.height;
            }
        }
    }
    }
}

// [SECTION] a pad plugged into a running window

window::WindowOptions options() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // SDL's dummy window never has the focus, and a pad speaks only to the window that has it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    window::WindowOptions o;
    o.width = 800;
    o.height = 450;
    o.fast = true; // fixed steps of 1/60 s, no waiting
    o.audio.mute = true;
    return o;
}

/// A virtual game controller, plugged in for the test's life (or until pulled out).
class VirtualPad {
public:
    VirtualPad() {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        if (index_ >= 0) {
            stick_ = SDL_JoystickOpen(index_);
        }
    }
    ~VirtualPad() { pull_out(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool plugged() const { return stick_ != nullptr; }
    /// Holds a button down for a frame of the loop, then lets it go.
    void press(window::FrameLoop& loop, SDL_GameControllerButton b) {
        SDL_JoystickSetVirtualButton(stick_, b, SDL_PRESSED);
        loop.frame();
        SDL_JoystickSetVirtualButton(stick_, b, SDL_RELEASED);
        loop.frame();
    }
    void axis(window::FrameLoop& loop, SDL_GameControllerAxis a, Sint16 value) {
        SDL_JoystickSetVirtualAxis(stick_, a, value);
        loop.frame();
    }
    void pull_out() {
        if (stick_ != nullptr) {
            SDL_JoystickClose(stick_);
            stick_ = nullptr;
            SDL_JoystickDetachVirtual(index_);
        }
    }

private:
    int index_ = -1;
    SDL_Joystick* stick_ = nullptr;
};

void frames(window::FrameLoop& loop, int n) {
    for (int k = 0; k < n; ++k) {
        loop.frame();
    }
}

/// Frames until `done`, at most a minute of game time.
bool frames_until(window::FrameLoop& loop, const std::function<bool()>& done) {
    for (int k = 0; k < 3600; ++k) {
        if (done()) {
            return true;
        }
        loop.frame();
    }
    return done();
}

/// Frames until `name` can be tapped: on show and nothing of the window's over it.
bool tappable(window::FrameLoop& loop, std::string_view name) {
    return frames_until(loop, [&] {
        const std::vector<window::TapTarget> targets = loop.targets();
        return std::any_of(targets.begin(), targets.end(),
                           [&](const window::TapTarget& t) { return t.name == name; });
    });
}

TEST(WindowGamepad, APluggedInPadPlaysTheMenuAndTheQuestionAndPulledOutIsGone) {
    Classroom room;
    window::FrameLoop loop(room.engine, options());
    ASSERT_TRUE(loop.open());
    EXPECT_EQ(loop.pads(), 0);
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    loop.frame();
    EXPECT_EQ(loop.pads(), 1) << "plugged in while the game runs";
    EXPECT_FALSE(loop.keys_named()) << "plugged in, not yet used";
    ASSERT_TRUE(tappable(loop, names::kStartButton));

    // The stick: a nudge inside the dead zone leaves the focus; past it, one step per push.
    const platform::GameObject* start = loop.focused();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->name(), names::kStartButton);
    pad.axis(loop, SDL_CONTROLLER_AXIS_LEFTY, 12000);
    EXPECT_EQ(loop.focused(), start);
    pad.axis(loop, SDL_CONTROLLER_AXIS_LEFTY, 30000);
    pad.axis(loop, SDL_CONTROLLER_AXIS_LEFTY, 32000);
    EXPECT_EQ(loop.focused()->name(), "RateButton") << "held past the edge, one step";
    pad.axis(loop, SDL_CONTROLLER_AXIS_LEFTY, 0);
    pad.press(loop, SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_EQ(loop.focused(), start);
    EXPECT_TRUE(loop.keys_named()) << "a pad used names the keys, as a keyboard does";

    // A presses Start, then Math (the d-pad to it), then Go.
    room.journal.clear();
    pad.press(loop, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(room.journal.of(EffectKind::ButtonPressed), std::vector<std::string>{"StartButton Start"});
    ASSERT_TRUE(tappable(loop, names::kMathButton));
    for (int k = 0; k < 8 && loop.focused()->name() != names::kMathButton; ++k) {
        pad.press(loop, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    }
    ASSERT_EQ(loop.focused()->name(), names::kMathButton);
    room.journal.clear();
    pad.press(loop, SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(tappable(loop, names::go_button(1)));
    for (int k = 0; k < 8 && loop.focused()->name() != names::go_button(1); ++k) {
        pad.press(loop, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    }
    pad.press(loop, SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(frames_until(loop, [&] { return room.shown(names::bubble(1, 1)) && loop.focused() != nullptr &&
                                                 loop.focused()->name().rfind("Bubble 1.", 0) == 0; }));

    // Start pauses, B (Esc's Back) resumes; then right along the bubbles and A answers.
    room.journal.clear();
    pad.press(loop, SDL_CONTROLLER_BUTTON_START);
    ASSERT_TRUE(frames_until(loop, [&] { return room.shown(names::kResumeButton); }));
    pad.press(loop, SDL_CONTROLLER_BUTTON_B);
    ASSERT_TRUE(frames_until(loop, [&] { return !room.shown(names::kResumeButton); }));
    EXPECT_EQ(room.journal.of(EffectKind::ButtonPressed),
              (std::vector<std::string>{"uiMenuBtn Pause", "ResumeButton Resume"}));
    ASSERT_TRUE(frames_until(loop, [&] { return loop.focused() != nullptr &&
                                                 loop.focused()->name().rfind("Bubble 1.", 0) == 0; }));
    const std::string first = loop.focused()->name();
    pad.press(loop, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    const std::string second = loop.focused()->name();
    EXPECT_NE(second, first);
    EXPECT_EQ(second.rfind("Bubble 1.", 0), 0u) << second;
    room.journal.clear();
    pad.press(loop, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(room.journal.of(EffectKind::Tapped), std::vector<std::string>{second});

    // Pulled out: closed, and the game goes on without it.
    pad.pull_out();
    loop.frame();
    EXPECT_EQ(loop.pads(), 0);
    frames(loop, 10);
    EXPECT_EQ(loop.close(), 0);
}

TEST(WindowGamepad, ThePadsBackButtonOpensTheHelpAndItsAOrBClosesIt) {
    Classroom room;
    window::FrameLoop loop(room.engine, options());
    ASSERT_TRUE(loop.open());
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    loop.frame(); // the window opens it
    ASSERT_TRUE(frames_until(loop, [&] { return room.shown(names::kStartButton); }));
    for (const SDL_GameControllerButton closer : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B}) {
        pad.press(loop, SDL_CONTROLLER_BUTTON_BACK);
        ASSERT_TRUE(loop.help_open());
        // Over the sheet the d-pad and Start reach nothing behind it, and the game waits.
        room.journal.clear();
        const double at = room.engine.time();
        pad.press(loop, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        pad.press(loop, SDL_CONTROLLER_BUTTON_START);
        EXPECT_EQ(room.engine.time(), at);
        EXPECT_EQ(loop.focused()->name(), names::kStartButton);
        pad.press(loop, closer);
        EXPECT_FALSE(loop.help_open());
        EXPECT_TRUE(room.journal.of(EffectKind::ButtonPressed).empty()) << "the closing press is the sheet's";
    }
    loop.close();
}

TEST(WindowGamepad, APlaysAWholeRoundAndAtTheEndPanelYOpensTheReviewAndBClosesIt) {
    Classroom room;
    const app::RoundWatch watch(room.engine);
    window::WindowOptions o = options();
    o.watch = &watch;
    window::FrameLoop loop(room.engine, o);
    ASSERT_TRUE(loop.open());
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged()) << SDL_GetError();
    loop.frame();
    // A on whatever has the focus (Start, the first quiz, Go, the way on), and on a question the
    // d-pad along the bubbles to the right answer first: a round won by the pad alone.
    const auto on_wrong_bubble = [&] {
        for (const app::ModelBubble* b : loop.model().bubbles_on_show()) {
            if (b->object == loop.focused()) {
                return !b->right;
            }
        }
        return false;
    };
    for (int k = 0; k < 600 && !loop.model().moments.review_offered; ++k) {
        if (on_wrong_bubble()) {
            pad.press(loop, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
            continue;
        }
        pad.press(loop, SDL_CONTROLLER_BUTTON_A);
        frames(loop, 20);
    }
    ASSERT_TRUE(loop.model().moments.review_offered) << "the end panel, by the pad alone";
    ASSERT_TRUE(tappable(loop, window::kReviewButtonTarget));
    pad.press(loop, SDL_CONTROLLER_BUTTON_Y);
    EXPECT_TRUE(loop.model().moments.review_open);
    const std::vector<window::TapTarget> open = loop.targets();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].name, window::kReviewCloseTarget);
    pad.press(loop, SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(loop.model().moments.review_open);
    // A closes it too (the sheet's Close is its one control), and presses nothing behind it.
    pad.press(loop, SDL_CONTROLLER_BUTTON_Y);
    ASSERT_TRUE(loop.model().moments.review_open);
    room.journal.clear();
    pad.press(loop, SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(loop.model().moments.review_open);
    EXPECT_TRUE(room.journal.of(EffectKind::ButtonPressed).empty());
    loop.close();
}

void push_text(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    SDL_PushEvent(&e);
}
void push_key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    SDL_PushEvent(&e);
}

TEST(WindowHelp, QuestionMarkOpensTheSheetAndQuestionMarkEscOrATapClosesIt) {
    Classroom room;
    window::FrameLoop loop(room.engine, options());
    ASSERT_TRUE(loop.open());
    std::vector<window::TapTarget> targets;
    const auto has_start = [&] {
        targets = loop.targets();
        return std::any_of(targets.begin(), targets.end(),
                           [](const window::TapTarget& t) { return t.name == names::kStartButton; });
    };
    ASSERT_TRUE(frames_until(loop, has_start));
    const auto start = std::find_if(targets.begin(), targets.end(),
                                    [](const window::TapTarget& t) { return t.name == names::kStartButton; });
    ASSERT_NE(start, targets.end());
    const struct {
        const char* what;
        std::function<void()> close;
    } closers[] = {
        {"?", [] { push_text("?"); }},
        {"Esc", [] { push_key(SDLK_ESCAPE); }},
        {"a tap on the Start button under it", [&] {
             SDL_Event e{};
             e.type = SDL_MOUSEBUTTONDOWN;
             e.button.button = SDL_BUTTON_LEFT;
             e.button.x = static_cast<Sint32>(start->x + start->width / 2);
             e.button.y = static_cast<Sint32>(start->y + start->height / 2);
             SDL_PushEvent(&e);
             e.type = SDL_MOUSEBUTTONUP;
             SDL_PushEvent(&e);
         }},
    };
    for (const auto& c : closers) {
        push_text("?");
        loop.frame();
        ASSERT_TRUE(loop.help_open()) << c.what;
        room.journal.clear();
        push_key(SDLK_RETURN); // no key but the sheet's own reaches the game
        push_text("v");
        loop.frame();
        c.close();
        loop.frame();
        frames(loop, 2);
        EXPECT_FALSE(loop.help_open()) << c.what;
        EXPECT_TRUE(room.journal.of(EffectKind::ButtonPressed).empty()) << c.what;
    }
    loop.close();
}

} // namespace
