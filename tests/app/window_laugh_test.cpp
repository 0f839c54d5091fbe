// The class's laugh is seen: while the classmates laugh, the reaction camera on the teacher has
// them in its picture, and once the laugh is over they sit in their rows again.

#include "app/window/classroom_model.hpp"
#include "platform/animator.hpp"
#include "platform/camera.hpp"
#include "scenes/scene_names.hpp"
#include "tests/app/window_fixture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

namespace names = scenes::names;

/// Where the classmates' heads are: on seated figures, lifted with their group.
std::array<platform::Vec3, 4> heads(const platform::GameObject& classmates) {
    std::array<platform::Vec3, 4> out = window::classmate_seats(classmates);
    for (platform::Vec3& h : out) {
        h.y += classmates.world_position().y + 1.1f;
    }
    return out;
}

/// How many of `at` are in `camera`'s picture at 16:9.
int in_picture(const platform::Camera& camera, const std::array<platform::Vec3, 4>& at) {
    const float aspect = 16.0f / 9;
    int seen = 0;
    for (const platform::Vec3 head : at) {
        const auto p = camera.project(head, aspect, 1.0f);
        seen += p && p->x > 0.03f && p->x < aspect - 0.03f && p->y > 0.03f && p->y < 0.97f ? 1 : 0;
    }
    return seen;
}

/// Classmates in the picture of the camera on top.
int classmates_in_picture(const window_test::Classroom& room) {
    return in_picture(*room.engine.cameras_in_render_order().back(), heads(room.object(names::kClassmates)));
}

TEST(WindowLaugh, TheClassmatesAreInTheReactionsPictureWhileTheyLaughAndBackInTheirRowsAfter) {
    window_test::Classroom room;
    room.to_first_question();
    const platform::GameObject& classmates = room.object(names::kClassmates);
    const platform::Vec3 rows = classmates.world_position();
    const std::array<platform::Vec3, 4> seated = window::classmate_seats(classmates);
    platform::GameObject* wrong = nullptr;
    for (platform::GameObject* b : room.bubbles_on_show()) {
        if (b->tag() == "FalseAnswer") {
            wrong = b;
        }
    }
    ASSERT_NE(wrong, nullptr);
    room.engine.tap(*wrong);
    room.tick();
    ASSERT_TRUE(room.engine.find("ReactionCamera1") != nullptr);
    EXPECT_EQ(classmates_in_picture(room), 0) << "before the laugh they sit in their rows, unseen";
    const auto& laugh = classmates.require_component<platform::Animator>();
    room.run_until([&] { return laugh.state().starts_with("Laugh"); }, "the laugh");
    int frames = 0;
    std::vector<std::array<platform::Vec3, 4>> laughing;
    while (laugh.state().starts_with("Laugh")) {
        laughing.push_back(heads(classmates));
        SCOPED_TRACE("frame " + std::to_string(frames) + " of the laugh");
        ASSERT_EQ(room.engine.cameras_in_render_order().back()->game_object().name(), "ReactionCamera1");
        EXPECT_GE(classmates_in_picture(room), 2);
        EXPECT_GT(platform::length(window::classmate_seats(classmates)[1] - seated[1]), 1.0f)
            << "not where they sit at rest";
        room.tick();
        ++frames;
    }
    EXPECT_GT(frames, 60) << "the laugh lasts";
    // The other questions whose wrong answer makes the class laugh have their own reaction
    // cameras; the laugh is the same, and each of them sees it too.
    for (const char* other : {"ReactionCamera2", "ReactionCamera4", "ReactionCamera5"}) {
        const auto& camera = room.object(other).require_component<platform::Camera>();
        for (const auto& at : laughing) {
            ASSERT_GE(in_picture(camera, at), 2) << other;
        }
    }
    EXPECT_LT(platform::length(classmates.world_position() - rows), 1e-4f) << "back in their rows";
    for (std::size_t k = 0; k < seated.size(); ++k) {
        EXPECT_LT(platform::length(window::classmate_seats(classmates)[k] - seated[k]), 1e-4f);
    }
}

} // namespace
