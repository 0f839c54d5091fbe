// The ball of the throw gag in a real physics world: it flies through the panes, lands on the
// volume named "Window Ball Respawner" and is back at its spot the frame after; volumes whose
// names only look alike do not stop it.

#include "reactions/window_ball.hpp"
#include "tests/scenes/classroom_fixture.hpp"

#include <gtest/gtest.h>

#if QUILLON_HAS_BULLET_WORLD
#include "platform/bullet_world.hpp"
#endif

#include <memory>

namespace {

using classroom_test::Classroom;

#if QUILLON_HAS_BULLET_WORLD

/// A classroom in a physics world, at question 3 with its bubbles showing.
void throw_at_question_three(Classroom &c) {
    c.engine.set_physics(std::make_unique<platform::BulletWorld>());
    c.load();
    c.choose();
    for (int q = 1; q <= 2; ++q) {
        c.answer(q, true);
        c.skip();
    }
    c.reveal(3);
    c.tap(c.bubble(3, false));
}

/// A trigger volume across the ball's path, between the window and the landing volume.
void add_look_alike(Classroom &c, std::string name, float z) {
    platform::GameObject &o = c.engine.create_object(std::move(name));
    o.set_world_position({10.5f, 1.5f, z});
    o.add_component<platform::Collider>(
        platform::ColliderDef{.half_extents = {3.0f, 3.0f, 0.8f}, .is_trigger = true});
}

TEST(BallFlight, LandsOnTheRespawnerAndIsBackAtItsSpotTheNextFrame) {
    Classroom c;
    throw_at_question_three(c);
    auto &ball = c.component<game::WindowBall>("Ball");
    platform::GameObject &ball_object = c.object("Ball");
    ASSERT_TRUE(c.run_until([&] { return ball.Go; }, "the throw", 2.0));
    float furthest = ball_object.world_position().z;
    ASSERT_TRUE(c.run_until(
        [&] {
            furthest = std::max(furthest, ball_object.world_position().z);
            return !ball.Go;
        },
        "the landing", 5.0));
    EXPECT_GT(furthest, 8.0f) << "out through the window";
    EXPECT_FLOAT_EQ(ball.current_speed(), 0.0f);
    c.tick();
    EXPECT_EQ(ball_object.world_position(), game::kBallRestPosition);
    EXPECT_EQ(c.component<platform::Rigidbody>("Ball").velocity(), platform::Vec3{});
    c.run_for(1.0);
    EXPECT_EQ(ball_object.world_position(), game::kBallRestPosition) << "and it stays there";
    EXPECT_TRUE(c.config_errors().empty()) << c.config_errors().front();
}

TEST(BallFlight, IsSeenFlyingForHalfASecondAtTheThrowCameraBeforeThePanesGo) {
    Classroom c;
    throw_at_question_three(c);
    auto &ball = c.component<game::WindowBall>("Ball");
    platform::GameObject &ball_object = c.object("Ball");
    ASSERT_TRUE(c.run_until([&] { return ball.Go; }, "the throw", 2.0));
    const double thrown = c.engine.time();
    const platform::Vec3 pane_rest = c.object("Window1").world_position();
    ASSERT_TRUE(c.run_until(
        [&] { return ball_object.world_position().z + 0.15f >= pane_rest.z - 0.03f; },
        "the ball at the panes", 5.0));
    const double flight = c.engine.time() - thrown;
    EXPECT_GE(flight, 0.5) << "the ball reached the panes " << flight << " s after the throw";
    EXPECT_TRUE(c.camera_on("ThrowCamera")) << "and the throw camera watched it all the way";
    // The panes are knocked out all the same.
    c.run_for(0.5);
    EXPECT_GT(platform::length(c.object("Window1").world_position() - pane_rest), 0.1f);
}

TEST(BallFlight, VolumesWhoseNamesOnlyLookAlikeLeaveItFlying) {
    Classroom c;
    throw_at_question_three(c);
    auto &ball = c.component<game::WindowBall>("Ball");
    platform::GameObject &ball_object = c.object("Ball");
    add_look_alike(c, "window ball respawner", 8.9f);
    add_look_alike(c, "Window Ball Respawner ", 8.9f);
    add_look_alike(c, "Window  Ball Respawner", 8.9f);
    ASSERT_TRUE(c.run_until([&] { return ball.Go; }, "the throw", 2.0));
    // Through the look-alikes (z 8.1 to 9.7) and on towards the real one (z 10 to 14).
    bool passed = false;
    ASSERT_TRUE(c.run_until(
        [&] {
            if (ball_object.world_position().z > 9.0f && ball.Go) {
                passed = true;
            }
            return !ball.Go;
        },
        "the landing", 5.0));
    EXPECT_TRUE(passed) << "still in flight inside the look-alikes";
}

#else

TEST(BallFlight, NeedsThePhysicsWorld) {
    GTEST_SKIP() << "the platform build has no Bullet physics world yet";
}

#endif

} // namespace
