// The settings panel: it opens over the main menu or the pause panel and gives back the one that
// opened it; each of its buttons changes the run's one box of choices and its row then says what
// is in force; its rows say what the box held when the scene was built and what it holds each time
// the panel opens; the main menu says while gentle mode is on.

#include "platform/ui_walk.hpp"
#include "scenes/settings_panel.hpp"
#include "tests/scenes/classroom_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using classroom_test::Classroom;
using classroom_test::ClassroomSetup;
using scenes::PlayerChoices;
using ::testing::ElementsAre;

ClassroomSetup with_box(const std::shared_ptr<scenes::ChoicesBox>& box) {
    ClassroomSetup setup;
    setup.settings.choices = box;
    return setup;
}

std::string label(const Classroom& c, std::string_view button) {
    return c.component<platform::Button>(button).label();
}
std::string text(const Classroom& c, std::string_view label) {
    return c.component<platform::UIText>(label).text();
}
/// What the game did, without the log (the review check's line lands in the first frames).
bool effect(const platform::Effect& e) { return e.kind != platform::EffectKind::LogLine; }

bool shown(const Classroom& c, std::string_view name) { return c.object(name).active_in_hierarchy(); }

TEST(SettingsSteps, VolumesStepByTenWithinTheirEndsAndSizesAndCaptionsGoRound) {
    struct Row {
        const char* name;
        int from, down, up;
    };
    const Row volumes[] = {
        {"a step in the middle", 80, 70, 90},   {"the bottom stays", 0, 0, 10},
        {"the top stays", 100, 90, 100},        {"between steps goes beside", 85, 80, 90},
        {"just above the bottom", 5, 0, 10},    {"out of range is held in", 130, 90, 100},
    };
    for (const Row& r : volumes) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(scenes::volume_down(r.from), r.down);
        EXPECT_EQ(scenes::volume_up(r.from), r.up);
    }
    EXPECT_EQ(scenes::next_text_size(100), 125);
    EXPECT_EQ(scenes::next_text_size(125), 150);
    EXPECT_EQ(scenes::next_text_size(150), 100);
    EXPECT_EQ(scenes::next_text_size(110), 125) << "a size not offered goes to the next one";
    EXPECT_EQ(scenes::next_text_size(400), 100);
    using C = PlayerChoices::Captions;
    EXPECT_EQ(scenes::next_captions(C::Auto), C::On);
    EXPECT_EQ(scenes::next_captions(C::On), C::Off);
    EXPECT_EQ(scenes::next_captions(C::Off), C::Auto);
}

TEST(SettingsPanel, OpensInPlaceOfTheMainMenuAndBackBringsTheMenuBack) {
    Classroom c;
    c.load();
    EXPECT_FALSE(shown(c, "SettingsPanel"));
    auto m = c.mark();
    c.press("MenuSettingsButton");
    EXPECT_THAT(c.since(m, effect), ElementsAre("button-pressed MenuSettingsButton Settings",
                                        "haptic haptics selection", "deactivated MainMenuPanel",
                                        "activated SettingsPanel"));
    m = c.mark();
    c.press("SettingsBackButton");
    EXPECT_THAT(c.since(m, effect), ElementsAre("button-pressed SettingsBackButton Back",
                                        "haptic haptics selection", "deactivated SettingsPanel",
                                        "activated MainMenuPanel"));
    // The menu is the menu again: Start starts.
    c.press("StartButton");
    EXPECT_TRUE(shown(c, "SecondMenuPanel"));
}

TEST(SettingsPanel, OpensOverARoundFromThePausePanelAndGivesThePausePanelBack) {
    Classroom c;
    c.load();
    c.choose();
    c.press("uiMenuBtn");
    ASSERT_TRUE(shown(c, "PausePanel"));
    c.press("PauseSettingsButton");
    EXPECT_FALSE(shown(c, "PausePanel"));
    EXPECT_TRUE(shown(c, "SettingsPanel"));
    EXPECT_TRUE(shown(c, "MathQuizPanel")) << "the round goes on behind it";
    // It dims the whole screen, so what is under it cannot be reached.
    EXPECT_TRUE(c.engine.ui_covers(10, 10));
    EXPECT_TRUE(c.engine.ui_covers(990, 990));
    c.press("SettingsBackButton");
    EXPECT_TRUE(shown(c, "PausePanel"));
    EXPECT_FALSE(shown(c, "SettingsPanel"));
    EXPECT_FALSE(shown(c, "MainMenuPanel")) << "only the panel that opened it comes back";
}

TEST(SettingsPanel, EachButtonChangesTheRunsChoicesAndItsRowSaysWhatIsInForce) {
    auto box = std::make_shared<scenes::ChoicesBox>();
    Classroom c(with_box(box));
    c.load();
    c.press("MenuSettingsButton");
    struct Row {
        const char* button;
        const char* row; ///< the label or button that says it
        const char* says;
        std::function<bool(const PlayerChoices&)> in_force;
    };
    const Row rows[] = {
        {"MusicDownButton", "MusicLevel", "Music: 90 %", [](auto& p) { return p.music == 90; }},
        {"MusicDownButton", "MusicLevel", "Music: 80 %", [](auto& p) { return p.music == 80; }},
        {"MusicUpButton", "MusicLevel", "Music: 90 %", [](auto& p) { return p.music == 90; }},
        {"EffectsDownButton", "EffectsLevel", "Effects: 90 %", [](auto& p) { return p.effects == 90; }},
        {"EffectsUpButton", "EffectsLevel", "Effects: 100 %", [](auto& p) { return p.effects == 100; }},
        {"MuteButton", "MuteButton", "Mute: on", [](auto& p) { return p.mute; }},
        {"HintsButton", "HintsButton", "Hints: off", [](auto& p) { return !p.hints; }},
        {"GentleButton", "GentleButton", "Gentle mode: on", [](auto& p) { return p.gentle; }},
        {"ReducedMotionButton", "ReducedMotionButton", "Reduced motion: on",
         [](auto& p) { return p.reduced_motion; }},
        {"TextSizeButton", "TextSizeButton", "Text size: 125 %", [](auto& p) { return p.text_size == 125; }},
        {"TextSizeButton", "TextSizeButton", "Text size: 150 %", [](auto& p) { return p.text_size == 150; }},
        {"CaptionsButton", "CaptionsButton", "Captions: on",
         [](auto& p) { return p.captions == PlayerChoices::Captions::On; }},
        {"MuteButton", "MuteButton", "Mute: off", [](auto& p) { return !p.mute; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.button + std::string(" then ") + r.says);
        const std::uint64_t before = box->revision();
        const auto m = c.mark();
        c.press(r.button);
        EXPECT_TRUE(r.in_force(box->get()));
        EXPECT_EQ(box->revision(), before + 1);
        const bool is_button = std::string_view(r.row) == r.button;
        EXPECT_EQ(is_button ? label(c, r.row) : text(c, r.row), r.says);
        // The press, its pulse, and the one row that changed (and the menu's note for gentle).
        const std::vector<std::string> seen = c.since(m, effect);
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen[1], "haptic haptics selection");
        EXPECT_EQ(seen[2], std::string("text-set ") + r.row + " " + r.says);
    }
    // Everything else the panel did not touch is as it was.
    PlayerChoices expected;
    expected.music = 90;
    expected.hints = false;
    expected.gentle = true;
    expected.reduced_motion = true;
    expected.text_size = 150;
    expected.captions = PlayerChoices::Captions::On;
    EXPECT_EQ(box->get(), expected);
}

TEST(SettingsPanel, TheMenuSaysWhileGentleModeIsOn) {
    Classroom c;
    c.load();
    EXPECT_FALSE(shown(c, "GentleModeNote")) << "off by default";
    c.press("MenuSettingsButton");
    c.press("GentleButton");
    c.press("SettingsBackButton");
    EXPECT_TRUE(shown(c, "GentleModeNote"));
    EXPECT_EQ(text(c, "GentleModeNote"), "Gentle mode is on");
    c.press("MenuSettingsButton");
    c.press("GentleButton");
    c.press("SettingsBackButton");
    EXPECT_FALSE(shown(c, "GentleModeNote"));
}

TEST(SettingsPanel, RowsSayTheBoxAsBuiltAndAsItStandsEachTimeThePanelOpens) {
    PlayerChoices start;
    start.music = 30;
    start.gentle = true;
    start.text_size = 150;
    start.captions = PlayerChoices::Captions::Off;
    auto box = std::make_shared<scenes::ChoicesBox>(start);
    Classroom c(with_box(box));
    c.load();
    EXPECT_TRUE(shown(c, "GentleModeNote")) << "gentle mode from the start-up's choices";
    EXPECT_EQ(text(c, "MusicLevel"), "Music: 30 %");
    EXPECT_EQ(label(c, "GentleButton"), "Gentle mode: on");
    EXPECT_EQ(label(c, "TextSizeButton"), "Text size: 150 %");
    EXPECT_EQ(label(c, "CaptionsButton"), "Captions: off");

    // The box changes under the panel (the page's keeping of the choices, say): the next opening
    // shows it, and a press steps from what is in force.
    PlayerChoices later = box->get();
    later.music = 60;
    later.hints = false;
    box->set(later);
    c.press("MenuSettingsButton");
    EXPECT_EQ(text(c, "MusicLevel"), "Music: 60 %");
    EXPECT_EQ(label(c, "HintsButton"), "Hints: off");
    c.press("MusicUpButton");
    EXPECT_EQ(box->get().music, 70);

    // A reload of the classroom keeps the run's box and builds its rows from it.
    c.press("SettingsBackButton");
    c.engine.load_scene(scenes::kClassroom);
    c.tick();
    EXPECT_EQ(text(c, "MusicLevel"), "Music: 70 %");
}

TEST(SettingsPanel, EveryButtonOnShowIsAFingertipApartOnAPhoneHeldSideways) {
    constexpr platform::UiPixels kPhone{844, 390};
    const auto check = [&](const Classroom& c, const char* where) {
        SCOPED_TRACE(where);
        struct Placed {
            std::string name;
            platform::UiRect rect;
        };
        std::vector<Placed> buttons;
        platform::walk_ui(c.engine.roots(), kPhone, [&](const platform::UiPiece& piece) {
            // What the panel covers (the round's own Pause) is out of reach, so out of the count.
            if (piece.button() != nullptr && piece.scale >= 0.99f &&
                !c.engine.ui_hides(*piece.button())) {
                buttons.push_back({piece.object->name(), piece.rect});
            }
            return false;
        });
        ASSERT_GE(buttons.size(), 4u);
        for (std::size_t a = 0; a < buttons.size(); ++a) {
            const platform::UiRect& r = buttons[a].rect;
            EXPECT_GE(r.height * kPhone.height / platform::kCanvasSize, platform::kMinTouchPixels - 0.01f)
                << buttons[a].name;
            for (std::size_t b = a + 1; b < buttons.size(); ++b) {
                const platform::UiRect& o = buttons[b].rect;
                const bool touch = r.x < o.x + o.width && o.x < r.x + r.width && r.y < o.y + o.height &&
                                   o.y < r.y + r.height;
                EXPECT_FALSE(touch) << buttons[a].name << " and " << buttons[b].name;
            }
        }
    };
    Classroom c;
    c.load();
    check(c, "the main menu");
    c.press("MenuSettingsButton");
    check(c, "the panel over the menu");
    c.press("SettingsBackButton");
    c.choose();
    c.press("uiMenuBtn");
    check(c, "the pause panel");
    c.press("PauseSettingsButton");
    check(c, "the panel over a round");
}

} // namespace
