// The UI layer and the controls in the classroom: what is on show is what can be clicked, a
// press counts when it is let go over the same button, panels scale about the top middle as
// they show, keys press the buttons on show and tap the bubbles, and losing the window's focus
// pauses the game (with its own pause button when that shows, else by stopping time).

#include "window_fixture.hpp"

#include "app/window/controls.hpp"
#include "app/window/ui_layer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using platform::EffectKind;
using window::Key;
using window::Point2;
using window::UiKind;
using window_test::Classroom;

std::vector<std::string> buttons(const std::vector<window::UiItem>& ui) {
    std::vector<std::string> out;
    for (const auto& item : ui) {
        if (item.kind == UiKind::Button) {
            out.push_back(item.object->name());
        }
    }
    return out;
}

TEST(WindowUi, ShowsWhatIsActiveAndUnscaledAndPlacesItInTheLetterboxedPicture) {
    Classroom room;
    const auto ui = room.ui();
    // The main menu's buttons; the quiz choice is inactive, the end panels are scaled to nothing.
    EXPECT_EQ(buttons(ui), (std::vector<std::string>{"StartButton", "RateButton", "ShareButton",
                                                      "MenuSettingsButton"}));
    const auto* start = window::button_named(ui, "StartButton");
    ASSERT_NE(start, nullptr);
    // {350, 400, 300, 110} of the canvas, in a 1280 × 720 picture 60 pixels from the left.
    EXPECT_FLOAT_EQ(start->rect.x, 60 + 350 * 1.28f);
    EXPECT_FLOAT_EQ(start->rect.y, 400 * 0.72f);
    EXPECT_FLOAT_EQ(start->rect.width, 300 * 1.28f);
    EXPECT_FLOAT_EQ(start->rect.height, 110 * 0.72f);
    // The title is there as text, over the 3D picture.
    const bool title = std::any_of(ui.begin(), ui.end(), [](const window::UiItem& i) {
        return i.kind == UiKind::Text && i.text == "GREMBLE QUILLON SCARY SCHOOL";
    });
    EXPECT_TRUE(title);
}

TEST(WindowUi, ScalesAShowingPanelAboutTheTopMiddle) {
    Classroom room;
    room.click("StartButton");
    // The quiz choice animates in: part way, its buttons are smaller and nearer the pivot.
    room.run_until(
        [&] {
            const auto ui = room.ui();
            const auto* b = window::button_named(ui, "MathButton");
            return b != nullptr && b->scale > 0.3f && b->scale < 0.8f;
        },
        "the quiz choice part way in");
    const auto ui = room.ui();
    const auto& math = *window::button_named(ui, "MathButton");
    const float s = math.scale;
    const window::PixelRect full = window::place({350, 270, 300, 100}, 1.0f, room.viewport);
    EXPECT_NEAR(math.rect.width, full.width * s, 1e-3f);
    EXPECT_NEAR(math.rect.height, full.height * s, 1e-3f);
    // The pivot stays put: the middle of the top edge.
    const Point2 pivot = window::canvas_to_pixels(room.viewport, window::kPanelPivot);
    EXPECT_NEAR(math.rect.centre().x - pivot.x, (full.centre().x - pivot.x) * s, 1e-2f);
    EXPECT_NEAR(math.rect.y - pivot.y, (full.y - pivot.y) * s, 1e-2f);
}

TEST(WindowControls, PressAButtonWhenLetGoOverItAndTapTheSceneElsewhere) {
    Classroom room;
    auto ui = room.ui();
    const Point2 start = window::button_named(ui, "StartButton")->rect.centre();
    const Point2 rate = window::button_named(ui, "RateButton")->rect.centre();

    // Down on Start, up on Rate: nothing is pressed.
    room.controls.pointer_down(start, ui, room.viewport);
    EXPECT_EQ(room.controls.held(ui)->object->name(), "StartButton");
    room.controls.pointer_up(rate, ui);
    room.tick();
    EXPECT_TRUE(room.entries(EffectKind::ButtonPressed).empty());

    // Down and up on Start: pressed, once, in the next frame.
    room.controls.pointer_down(start, ui, room.viewport);
    room.controls.pointer_up(start, ui);
    EXPECT_TRUE(room.entries(EffectKind::ButtonPressed).empty()) << "not before the next frame";
    room.tick();
    EXPECT_EQ(room.entries(EffectKind::ButtonPressed), std::vector<std::string>{"StartButton Start"});

    // A click on no button goes to the scene (nothing is there in the menu's view).
    room.journal.clear();
    ui = room.ui();
    room.controls.pointer_down({room.viewport.x + 5, room.viewport.y + 5}, ui, room.viewport);
    room.controls.pointer_up({room.viewport.x + 5, room.viewport.y + 5}, ui);
    room.tick();
    EXPECT_TRUE(room.entries(EffectKind::ButtonPressed).empty());
}

TEST(WindowControls, KeysPressTheButtonsOnShowAndTapTheBubbles) {
    Classroom room;
    auto ui = room.ui();
    // The focus starts on the first button of the panel on top; Tab moves it, Enter presses it.
    EXPECT_EQ(room.controls.focused(ui)->object->name(), "StartButton");
    room.controls.key(Key::Tab, ui);
    EXPECT_EQ(room.controls.focused(ui)->object->name(), "RateButton");
    room.controls.key(Key::BackTab, ui);
    room.controls.key(Key::BackTab, ui);
    EXPECT_EQ(room.controls.focused(ui)->object->name(), "MenuSettingsButton") << "round the end";
    room.controls.key(Key::Next, ui);
    room.controls.key(Key::Enter, ui);
    room.tick();
    EXPECT_TRUE(room.journaled(EffectKind::ButtonPressed, "StartButton Start"));

    // A button's own key: 'm' for Math, once the quiz choice shows.
    room.run_until([&] { return room.shown("SecondMenuPanel"); }, "the quiz choice");
    room.controls.typed('m', room.ui());
    room.tick();
    EXPECT_TRUE(room.journaled(EffectKind::ButtonPressed, "MathButton Math"));

    // Digits tap the bubbles of the question on show, by their number left to right: the
    // classroom's first bubble stands on the right, so 4 is the second of the group.
    room.click("Go 1");
    room.run_until([&] { return room.shown("Bubbles 1"); }, "Bubbles 1");
    room.journal.clear();
    room.controls.typed('4', room.ui());
    room.tick();
    EXPECT_EQ(room.entries(EffectKind::Tapped), std::vector<std::string>{"Bubble 1.2"});
    // With no bubbles on show a digit is only a button key, and no button has it here.
    room.journal.clear();
    room.controls.typed('4', room.ui());
    room.tick();
    EXPECT_TRUE(room.entries(EffectKind::Tapped).empty());
    EXPECT_TRUE(room.entries(EffectKind::ButtonPressed).empty());
}

TEST(WindowControls, LosingTheFocusPressesPauseWhenItShowsElseStopsTime) {
    Classroom room;
    // In the menu there is no pause button: time stops until the focus comes back.
    room.controls.focus_lost(room.ui());
    EXPECT_TRUE(room.controls.time_stopped());
    room.tick();
    EXPECT_TRUE(room.entries(EffectKind::ButtonPressed).empty());
    room.controls.focus_gained();
    EXPECT_FALSE(room.controls.time_stopped());

    // In a round the game's own pause button is pressed, and time goes on for its panel.
    room.to_first_question();
    room.journal.clear();
    room.controls.focus_lost(room.ui());
    EXPECT_FALSE(room.controls.time_stopped());
    room.tick();
    EXPECT_EQ(room.entries(EffectKind::ButtonPressed), std::vector<std::string>{"uiMenuBtn Pause"});
    EXPECT_TRUE(room.journaled(EffectKind::ObjectActivated, "PausePanel"));

    // Escape resumes from the pause panel, and pauses again.
    room.controls.key(Key::Escape, room.ui());
    room.tick();
    EXPECT_TRUE(room.journaled(EffectKind::ButtonPressed, "ResumeButton Resume"));
    room.journal.clear();
    room.controls.key(Key::Escape, room.ui());
    room.tick();
    EXPECT_EQ(room.entries(EffectKind::ButtonPressed), std::vector<std::string>{"uiMenuBtn Pause"});
}

} // namespace
