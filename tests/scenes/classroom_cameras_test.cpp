// Where the classroom's cameras look while the round plays: the throw camera keeps the ball's
// whole flight to the panes, and the teacher who throws it, in its picture, at the shapes a
// screen may have.

#include "platform/bullet_world.hpp"
#include "platform/camera.hpp"
#include "scenes/room_geometry.hpp"
#include "scenes/scene_names.hpp"
#include "tests/scenes/classroom_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using classroom_test::Classroom;
namespace names = scenes::names;
namespace room = scenes::room;

/// Screen shapes, width over height: a phone upright, a square, a wide window, a wider one.
constexpr float kAspects[] = {9.0f / 16, 1.0f, 16.0f / 9, 21.0f / 9};

/// Whether `at` lands on a `aspect` : 1 screen of `camera`, `margin` (of the height) in from
/// its edges.
bool in_picture(const platform::Camera& camera, platform::Vec3 at, float aspect, float margin = 0) {
    const auto p = camera.project(at, aspect, 1.0f);
    return p && p->x >= margin && p->x <= aspect - margin && p->y >= margin && p->y <= 1 - margin;
}

std::string shape(float aspect) { return "aspect " + std::to_string(aspect); }

/// Question 3 answered wrong, run to the frame the teacher throws.
void to_the_throw(Classroom& c) {
    c.engine.set_physics(std::make_unique<platform::BulletWorld>()); // the ball has to fly
    c.load();
    c.choose();
    c.answer(1, true);
    c.run_for(1.5);
    c.skip();
    c.answer(2, true);
    c.run_for(1.5);
    c.skip();
    const std::size_t mark = c.journal.effects().size();
    c.answer(3, false);
    c.run_until([&] { return c.count("trigger-set Quillon throw", mark) > 0; }, "the throw");
}

TEST(ClassroomCameras, TheThrowCameraSeesTheBallsWholeFlightToThePanes) {
    Classroom c;
    to_the_throw(c);
    const auto& camera = c.component<platform::Camera>(names::kThrowCamera);
    ASSERT_TRUE(c.camera_on(names::kThrowCamera));
    // The four panes, corner to corner, where the ball is going.
    for (int p = 1; p <= 4; ++p) {
        const platform::GameObject& pane = c.object(names::pane(p));
        for (const float dx : {-1.0f, 1.0f}) {
            for (const float dy : {-1.0f, 1.0f}) {
                const platform::Vec3 corner =
                    pane.world_position() + platform::Vec3{dx * room::kPaneHalfExtents.x,
                                                           dy * room::kPaneHalfExtents.y, 0};
                for (const float aspect : kAspects) {
                    EXPECT_TRUE(in_picture(camera, corner, aspect)) << "pane " << p << ", " << shape(aspect);
                }
            }
        }
    }
    // The ball, frame by frame from its spot until it is through the wall.
    const platform::GameObject& ball = c.object(names::kBall);
    int frames = 0;
    while (ball.world_position().z < room::kWindowWallZ + room::kBallRadius && frames < 120) {
        for (const float aspect : kAspects) {
            ASSERT_TRUE(in_picture(camera, ball.world_position(), aspect, 0.02f))
                << shape(aspect) << ", frame " << frames << " of the flight";
        }
        c.tick();
        ++frames;
    }
    EXPECT_LT(frames, 120) << "the ball reaches the panes";
    EXPECT_GT(frames, 3) << "and is seen flying there";
}

TEST(ClassroomCameras, TheTeacherStepsIntoTheThrowAndIsOffBeforeTheViewMovesOn) {
    Classroom c;
    to_the_throw(c);
    const auto& camera = c.component<platform::Camera>(names::kThrowCamera);
    const platform::GameObject& teacher = c.object(names::kTeacher);
    const double thrown = c.engine.time();
    // From the release (0.15 s) while she watches it go: beside the ball, in the picture.
    c.run_for(0.15);
    while (c.engine.time() < thrown + 0.7) {
        const platform::Vec3 feet = teacher.world_position();
        EXPECT_LT(platform::length(feet - platform::Vec3{10.5f, 0, 6.0f}), 1.2f) << "at the ball";
        for (const float aspect : kAspects) {
            EXPECT_TRUE(in_picture(camera, feet + platform::Vec3{0, 1.2f, 0}, aspect))
                << shape(aspect) << " at " << c.engine.time() - thrown << " s";
        }
        c.tick();
    }
    // Her clip over, she is back at the board for the next question, out of the throw's sight.
    c.run_until([&] { return c.engine.time() >= thrown + 1.25; }, "the throw's end");
    for (const float aspect : kAspects) {
        EXPECT_FALSE(in_picture(camera, teacher.world_position() + platform::Vec3{0, 1.2f, 0}, aspect))
            << shape(aspect);
    }
}

} // namespace
