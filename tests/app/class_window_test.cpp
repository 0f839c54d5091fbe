// Teach a class in the window, a frame at a time on SDL's dummy video driver: the button is
// on the main menu beside Start, a click on it or the key t asks the start-up for a class and
// the reason it could not start stays under the button, and once a class runs the button goes
// and the class's lobby is what the window draws over the menu; then w and x are the teacher's
// end the wait and end the round, through the router to the class.

#include "app/window/window_frontend.hpp"
#include "scenes/scene_names.hpp"
#include "window_fixture.hpp"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using window_test::Classroom;

const window::TapTarget* named(const std::vector<window::TapTarget>& targets, std::string_view name) {
    for (const window::TapTarget& t : targets) {
        if (t.name == name) {
            return &t;
        }
    }
    return nullptr;
}

void click(const window::TapTarget& t) {
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = static_cast<Sint32>(t.x + t.width / 2);
        e.button.y = static_cast<Sint32>(t.y + t.height / 2);
        SDL_PushEvent(&e);
    }
}

void type_key(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    SDL_PushEvent(&e);
}

TEST(ClassWindow, TeachAClassIsAskedByClickOrKeyAndGoesOnceTheClassRuns) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Classroom room;
    int asked = 0;
    bool can_start = false;
    bool started = false;
    class_mode::ClassView view; // the lobby of the class, once it runs
    view.join_address = "http://192.168.1.20:8765/";
    view.room_code = "4821";
    window::WindowOptions o;
    o.width = 800;
    o.height = 450;
    o.fast = true;
    o.audio.mute = true;
    o.teach_class = [&] {
        ++asked;
        started = can_start;
        return can_start ? std::string() : std::string("this machine has no address on a private network");
    };
    o.class_view = [&]() -> const class_mode::ClassView* { return started ? &view : nullptr; };
    std::vector<app::Command::Kind> controls; // the teacher's, as the router handed them on
    o.class_control = [&](const app::Command& c) { controls.push_back(c.kind); };
    window::FrameLoop loop(room.engine, o);
    ASSERT_TRUE(loop.open());
    const window::TapTarget* teach = nullptr;
    std::vector<window::TapTarget> targets;
    for (int i = 0; i < 600 && teach == nullptr; ++i) {
        ASSERT_TRUE(loop.frame());
        targets = loop.targets();
        teach = named(targets, "TeachClassButton");
    }
    ASSERT_NE(teach, nullptr) << "Teach a class on the main menu";
    const window::TapTarget* start = named(targets, scenes::names::kStartButton);
    ASSERT_NE(start, nullptr);
    EXPECT_GE(teach->x, start->x + start->width) << "right of Start, not over it";

    click(*teach);
    loop.frame();
    EXPECT_EQ(asked, 1) << "the click asks once";
    EXPECT_TRUE(room.engine.find(scenes::names::kStartButton)->active_in_hierarchy()) << "and does not press Start";
    type_key("w");
    loop.frame();
    EXPECT_TRUE(controls.empty()) << "no class, no teacher's keys";
    type_key("t");
    loop.frame();
    EXPECT_EQ(asked, 2) << "t asks too";
    ASSERT_NE(named(loop.targets(), "TeachClassButton"), nullptr) << "still offered after a refusal";

    can_start = true;
    type_key("t");
    loop.frame();
    loop.frame();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(named(loop.targets(), "TeachClassButton"), nullptr) << "no second class once one runs";
    type_key("t");
    loop.frame();
    EXPECT_EQ(asked, 3) << "t does nothing while a class runs";
    type_key("w");
    loop.frame();
    type_key("x");
    loop.frame();
    EXPECT_EQ(controls, (std::vector<app::Command::Kind>{app::Command::Kind::ClassEndWait, app::Command::Kind::ClassEnd}))
        << "w ends the wait, x the round, in the order typed";
    EXPECT_EQ(loop.close(), 0);
}

} // namespace
