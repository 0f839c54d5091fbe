// Where the classroom's cameras look while the round plays: the throw camera keeps the ball's
// whole flight to the panes, and the teacher who throws it, in its picture, at the shapes a
// screen may have; each cinematic keeps what it is there to show about the middle of its
// picture from the start of its flight to the end.

#include "platform/bullet_world.hpp"
#include "platform/animator.hpp"
#include "platform/camera.hpp"
#include "scenes/room_geometry.hpp"
#include "scenes/scene_names.hpp"
#include "tests/scenes/classroom_fixture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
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

/// What a cinematic camera is there to show, in the scene as built.
struct Subject {
    const char* camera;
    const char* shows;
    platform::Vec3 from; ///< in the middle of the picture as the flight starts
    platform::Vec3 to;   ///< and as it ends
};

std::vector<Subject> subjects(const Classroom& c) {
    const platform::Vec3 head = c.object(names::kTeacher).world_position() + platform::Vec3{0, 1.6f, 0};
    const platform::Vec3 face{0, 1.0f, 0};
    const platform::Vec3 board = c.object(names::kBoardText).world_position();
    const platform::Vec3 ball = c.object(names::kBall).world_position();
    const platform::Vec3 panes =
        (c.object(names::pane(1)).world_position() + c.object(names::pane(4)).world_position()) * 0.5f;
    return {
        {"Cinematic1Camera", "the teacher glaring", head, head},
        {"CloseUp1Camera", "her glare, close", head, head},
        {"Cinematic2Camera", "the class turning to the board",
         c.object(names::pupil(1)).world_position() + face, c.object(names::pupil(3)).world_position() + face},
        {"Cinematic3Camera", "the ball by the window", ball, panes},
        {"CloseUp3Camera", "the board with the question", board, board},
        {"Cinematic4Camera", "the board, then the teacher", board, head},
    };
}

/// Where `at` lands on a 16:9 picture of `camera`: across and down, 0…1; none behind it.
std::optional<platform::Vec3> on_picture(const platform::Camera& camera, platform::Vec3 at) {
    const float aspect = 16.0f / 9;
    const auto p = camera.project(at, aspect, 1.0f);
    if (!p) {
        return std::nullopt;
    }
    return platform::Vec3{p->x / aspect, p->y, p->depth};
}

TEST(ClassroomCameras, EachCinematicLooksAtWhatItIsThereToShowFromStartToEnd) {
    Classroom c;
    c.load();
    const std::vector<Subject> all = subjects(c);
    std::vector<int> seen(all.size(), 0);
    const auto check = [&](double step_of_clip) {
        for (std::size_t k = 0; k < all.size(); ++k) {
            const Subject& s = all[k];
            const auto& camera = c.component<platform::Camera>(s.camera);
            if (!camera.enabled()) {
                continue;
            }
            ++seen[k];
            SCOPED_TRACE(std::string(s.camera) + ", " + s.shows + ", " + std::to_string(step_of_clip));
            // Its subject, moving from the start's to the end's, stays about the middle.
            for (const platform::Vec3 target : {s.from, s.to}) {
                const auto p = on_picture(camera, target);
                ASSERT_TRUE(p.has_value()) << "in front of the camera";
                EXPECT_GT(p->x, 0.05f);
                EXPECT_LT(p->x, 0.95f);
                EXPECT_GT(p->y, 0.05f);
                EXPECT_LT(p->y, 0.95f);
            }
        }
    };
    c.choose();
    for (int q = 1; q <= 7; ++q) {
        c.press("Go " + std::to_string(q));
        const double until = c.engine.time() + 8.0;
        while (c.engine.time() < until && !c.group(q).active_self()) {
            check(c.engine.time());
            c.tick();
        }
        ASSERT_TRUE(c.group(q).active_self()) << "question " << q;
        c.tap(c.bubble(q, true));
        c.run_for(1.5);
        if (q < 7) {
            c.skip();
        }
    }
    for (std::size_t k = 0; k < all.size(); ++k) {
        EXPECT_GT(seen[k], 30) << all[k].camera << " was the view in the round";
    }
}

TEST(ClassroomCameras, AsTheirFlightsStartTheCinematicsFaceTheirSubjectsSquarely) {
    // Sharper than "in the picture": where a flight starts, its subject is in the middle third
    // across, so a narrow screen shows it too.
    Classroom c;
    c.load();
    for (const Subject& s : subjects(c)) {
        SCOPED_TRACE(s.camera);
        platform::GameObject& cam = c.object(s.camera);
        const auto* animator = cam.get_component<platform::Animator>();
        ASSERT_NE(animator, nullptr);
        const auto& camera = cam.require_component<platform::Camera>();
        const auto p = on_picture(camera, s.from);
        ASSERT_TRUE(p.has_value());
        EXPECT_NEAR(p->x, 0.5f, 0.17f) << s.shows << " as it starts";
        EXPECT_NEAR(p->y, 0.5f, 0.2f) << s.shows << " as it starts";
    }
}

} // namespace
