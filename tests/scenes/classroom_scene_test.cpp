// The classroom checks itself: every reference its components expect is assigned and every list
// is long enough, and whole rounds run without a single configuration error. A broken scene
// names each fault by component, object and field.

#include "reactions/character.hpp"
#include "scenes/scene_kit.hpp"
#include "tests/scenes/classroom_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using classroom_test::Classroom;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ClassroomScene, HasNoUnassignedReferenceOrShortList) {
    Classroom c;
    c.load();
    EXPECT_THAT(scenes::scene_problems(c.engine), IsEmpty());
    EXPECT_THAT(c.config_errors(), IsEmpty());
}

TEST(ClassroomScene, WholeRoundsOfEveryQuizRunWithoutAConfigurationError) {
    struct Row {
        const char *button;
        std::vector<bool> right;
    };
    const Row rows[] = {
        {"MathButton", {true, false, false, true, false, false, true}},
        {"CapitalsButton", {false, true, true, false, true, true, false}},
        {"CountriesButton", {true, true, true, true, true, true, true}},
    };
    Classroom c;
    c.load();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.button);
        c.play_round(row.right, row.button);
        c.run_for(3.0);
        c.press(game::Gmanager::score >= game::kWinningScore ? "WinRestart" : "GameOverRestart");
        c.tick();
    }
    EXPECT_THAT(c.config_errors(), IsEmpty());
    EXPECT_THAT(scenes::scene_problems(c.engine), IsEmpty());
}

TEST(ClassroomScene, AShortListIsNamedByComponentObjectAndField) {
    Classroom c;
    c.load();
    game::Gmanager &g = c.g();
    std::vector<platform::Handle<platform::GameObject>> six(g.Bubbles.handles().begin(),
                                                            g.Bubbles.handles().begin() + 6);
    g.Bubbles = six;
    EXPECT_THAT(scenes::scene_problems(c.engine),
                ElementsAre("Gmanager on \"Canvas\": Bubbles has 6 entries, needs 7"));
}

/// A small scene with three mistakes in it: an unassigned reference, one to an object that is
/// gone, and a relay missing one sound (its classmates, which may be left out, are not a fault).
void build_broken(platform::Engine &e) {
    platform::GameObject &flight = scenes::make(e, {.name = "Flight"});
    flight.add_component<game::Camera2>();

    platform::GameObject &old_camera = scenes::make(e, {.name = "OldCamera"});
    platform::GameObject &canvas = scenes::make(e, {.name = "Canvas"});
    platform::GameObject &close_up = scenes::make(e, {.name = "CloseUp"});
    auto &hand_back = close_up.add_component<game::Camera3>();
    hand_back.Gmanager = canvas;
    hand_back.MainCamera = old_camera;
    old_camera.destroy();

    platform::GameObject &pupil = scenes::make(e, {.name = "Pupil"});
    platform::GameObject &body = scenes::make(e, {.name = "Body", .parent = &pupil});
    auto &sub = body.add_component<platform::Animator>();
    auto sound = [&](const char *name) -> platform::AudioSource & {
        return scenes::make(e, {.name = name, .parent = &pupil})
            .add_component<platform::AudioSource>();
    };
    auto &relay = pupil.add_component<game::character>();
    relay.subcharacter = sub;
    relay.RulerSlap = sound("Slap");
    relay.Throw = sound("Throw");
    relay.Laugh = sound("Laugh");
    relay.Laugh2 = sound("Laugh2");
}

TEST(SceneCheck, ListsEachUnassignedOrGoneFieldByObjectAndFieldName) {
    Classroom c;
    c.engine.register_scene(9, "broken", build_broken);
    c.engine.load_scene(9);
    c.tick();
    EXPECT_THAT(scenes::scene_problems(c.engine),
                ElementsAre("Camera2 on \"Flight\": Camera3 is unassigned",
                            "Camera3 on \"CloseUp\": MainCamera refers to an object that is gone",
                            "character on \"Pupil\": Sweep is unassigned"));
}

} // namespace
